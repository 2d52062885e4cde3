#pragma once

#include "vcl/TApplication.h"

#include <QStringList>

#include <vector>

// While it lives, the errors handed to the application's report are collected here instead of
// shown, each with the component that raised it; once it is gone, errors are shown again. A
// test that stops at a failed check leaves no handler behind that names its own locals.
class CollectedErrors {
public:
    CollectedErrors()
    {
        Application->SetOnException([this](TObject* sender, const Exception& e) {
            messages_ << QString::fromStdString(e.Message());
            senders_.push_back(sender);
        });
    }
    ~CollectedErrors() { Application->SetOnException(nullptr); }
    CollectedErrors(const CollectedErrors&) = delete;
    CollectedErrors& operator=(const CollectedErrors&) = delete;

    const QStringList& messages() const { return messages_; }
    const std::vector<TObject*>& senders() const { return senders_; }
    bool isEmpty() const { return messages_.isEmpty(); }
    void clear()
    {
        messages_.clear();
        senders_.clear();
    }

private:
    QStringList messages_;
    std::vector<TObject*> senders_;
};
