/*
 * Gives game code control of a Bullet rigid body: placement, velocity, centre of mass, forces and
 * torques. While node is null there is no simulated body, so getters fall back to the transform or
 * stored start values, and most setters write to those. With a node, velocity, force and move
 * calls first run SyncSettings, then branch on node->kinematic, so a setting changed just before
 * the call counts. Teleports go through the transform and then SyncBody.
 */
#include "engine/physics/detail/BulletWorld.h"

#include "engine/scene/GameObject.h"

namespace engine {

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (home && node) home->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    home = &gameObject().world().Service<PhysicsWorld>();
    home->AddBody(*this);
}

void Rigidbody::OnDisable() {
    // home is not cleared here, so test node, not home, to learn whether a body is being
    // simulated.
    if (home) home->RemoveBody(*this);
}

Vector3 Rigidbody::velocity() const { return node ? FromBt(node->body->getLinearVelocity()) : initialVelocity; }

void Rigidbody::SetVelocity(Vector3 v) {
    if (!node) {
        initialVelocity = v;
        return;
    }
    home->impl->SyncSettings(*node);
    if (node->kinematic) return;
    // The factor works per axis: with (1, 0, 1), a velocity of (2, 3, 4) becomes (2, 0, 4).
    // setLinearVelocity does not apply it by itself.
    node->body->setLinearVelocity(ToBt(v) * node->body->getLinearFactor());
}

Vector3 Rigidbody::angularVelocity() const {
    return node ? FromBt(node->body->getAngularVelocity()) : initialAngularVelocity;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!node) {
        initialAngularVelocity = w;
        return;
    }
    home->impl->SyncSettings(*node);
    if (node->kinematic) return;
    node->body->setAngularVelocity(ToBt(w) * node->body->getAngularFactor());
}

Vector3 Rigidbody::centerOfMass() const {
    if (node) return node->com;
    // Without a node, collider shapes play no part: the answer is the override or the object's
    // origin.
    return comOverride.value_or(Vector3::zero());
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
    comOverride = local;
    if (node) home->impl->RefreshBody(*node);
}

void Rigidbody::ResetCenterOfMass() {
    comOverride.reset();
    if (node) home->impl->RefreshBody(*node);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (node) return FromBt(node->body->getWorldTransform().getOrigin());
    return transform().position() + transform().rotation() * centerOfMass();
}

Vector3 Rigidbody::position() const {
    if (!node) return transform().position();
    if (node->kinematic && node->movePosition) return *node->movePosition;
    const btTransform& w = node->body->getWorldTransform();
    // Bullet places a body by its centre of mass, so the rotated offset is taken off to get the
    // object's origin. With com (0, 1, 0), a quarter turn about Z and Bullet's origin at (5, 3,
    // 0), the offset turns into (-1, 0, 0) and the result is (6, 3, 0).
    return FromBt(w.getOrigin()) - FromBt(w.getRotation()) * node->com;
}

Quaternion Rigidbody::rotation() const {
    if (!node) return transform().rotation();
    if (node->kinematic && node->moveRotation) return *node->moveRotation;
    return FromBt(node->body->getWorldTransform().getRotation()).normalized();
}

void Rigidbody::SetPosition(Vector3 p) {
    transform().SetPosition(p);
    if (node) {
        // A pending move left in place would keep overriding position() on a kinematic body. A
        // pending rotation is kept.
        node->movePosition.reset();
        home->impl->SyncBody(*node);
    }
}

void Rigidbody::SetRotation(Quaternion q) {
    transform().SetRotation(q);
    if (node) {
        node->moveRotation.reset();
        home->impl->SyncBody(*node);
    }
}

void Rigidbody::MovePosition(Vector3 p) {
    if (node) home->impl->SyncSettings(*node);
    if (node && node->kinematic) {
        // Only the target is stored, so a second call before it is consumed replaces the first.
        node->movePosition = p;
        return;
    }
    SetPosition(p);
}

void Rigidbody::MoveRotation(Quaternion q) {
    if (node) home->impl->SyncSettings(*node);
    if (node && node->kinematic) {
        node->moveRotation = q.normalized();
        return;
    }
    SetRotation(q);
}

// Without a node, an impulse is divided by the mass held at that moment: 10 on mass 2 adds 5, and
// a later change of mass does not rescale it.
void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (!node) {
        // Before the body joins the world only the instant kinds can be kept.
        if (mode == ForceMode::Impulse) initialVelocity += force / std::max(mass, 1e-7f);
        if (mode == ForceMode::VelocityChange) initialVelocity += force;
        return;
    }
    home->impl->SyncSettings(*node);
    if (node->kinematic) return;
    btRigidBody& body = *node->body;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            body.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by mass again, so an acceleration of 4 on mass 3 goes in as force 12
            // and comes out as 4.
            body.applyCentralForce(f * node->mass);
            break;
        case ForceMode::Impulse:
            body.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            body.setLinearVelocity(body.getLinearVelocity() + f * body.getLinearFactor());
            break;
    }
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
    if (!node) {
        // The point is dropped here, so no spin is stored.
        AddForce(force, mode);
        return;
    }
    home->impl->SyncSettings(*node);
    if (node->kinematic) return;
    btRigidBody& body = *node->body;
    btVector3 f = ToBt(force);
    // Bullet expects the arm from the centre of mass in world axes. An arm of (1, 0, 0) with force
    // (0, 2, 0) gives torque (0, 0, 2).
    btVector3 arm = ToBt(worldPoint) - body.getWorldTransform().getOrigin();
    switch (mode) {
        case ForceMode::Force:
            body.applyForce(f, arm);
            break;
        case ForceMode::Acceleration:
            body.applyForce(f * node->mass, arm);
            break;
        case ForceMode::Impulse:
            body.applyImpulse(f, arm);
            break;
        case ForceMode::VelocityChange:
            body.applyImpulse(f * node->mass, arm);
            break;
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    // Unlike AddForce, even the instant kinds are lost without a node.
    if (!node) return;
    home->impl->SyncSettings(*node);
    if (node->kinematic) return;
    btRigidBody& body = *node->body;
    btVector3 t = ToBt(torque);
    // The inertia is a diagonal in body axes while the torque is in world axes, so the torque is
    // turned into body axes, scaled and turned back. With a quarter turn about Z and inertia (1,
    // 2, 3), a world torque of (1, 0, 0) lies along the body's Y and becomes (2, 0, 0).
    btVector3 inertia = body.getLocalInertia();
    btMatrix3x3 basis = body.getWorldTransform().getBasis();
    // Acceleration-like kinds scale by the inertia so that mass plays no part.
    btVector3 scaled = basis * (inertia * (basis.transpose() * t));
    switch (mode) {
        case ForceMode::Force:
            body.applyTorque(t);
            break;
        case ForceMode::Acceleration:
            body.applyTorque(scaled);
            break;
        case ForceMode::Impulse:
            body.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor());
            break;
    }
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    // The stored spin is left out, so every point reports the same velocity.
    if (!node) return initialVelocity;
    const btRigidBody& body = *node->body;
    // Adds spin × arm to the linear velocity: at rest with spin (0, 0, 2), a point at arm (1, 0,
    // 0) moves at (0, 2, 0).
    return FromBt(body.getVelocityInLocalPoint(ToBt(worldPoint) - body.getWorldTransform().getOrigin()));
}

}  // namespace engine
