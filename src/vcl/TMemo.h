#pragma once

#include "TWinControl.h"

#include <string>
#include <vector>

/// A box of text lines, wrapped at its right edge, without scroll bars.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);

    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);
};
