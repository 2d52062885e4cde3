/*
 * Links components into an ownership tree, in which a component with an owner joins the owner's
 * list when built.
 */
#include "TComponent.h"

#include "Dispatch.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    SenderGone(this);
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::DestroyComponents()
{
    // Each deleted child's destructor erases it from the list, which ends the loop.
    while (!components_.empty())
        delete components_.back();
}
