#pragma once

namespace engine {

class GameObject;
class Transform;

// A copy of a UI object tree (names, active flags, placement and the UI components: rectangles,
// graphics, masks, canvases and controls, with their references into the tree pointing into the
// copy). Listeners and other components are not copied. Awake of the copy runs when it returns.
GameObject* CloneUI(GameObject& source, Transform* parent);

}  // namespace engine
