#pragma once

#include "engine/scene/Component.h"

namespace kestrune {

// The store-review button; only handheld devices have a store to review in.
class ReviewButton final : public engine::Component {
public:
    void Start() override;
    // What the button does is set where it is placed.
    void ReviewGame() {}
};

}  // namespace kestrune
