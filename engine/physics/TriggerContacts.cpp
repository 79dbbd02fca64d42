/*
 * Compares the overlaps of a step with the pairs kept from the step before and turns the
 * differences into component callbacks. Calls are collected first and made last, because a
 * callback may come back into remove() and change the pairs. The kept pairs are raw pointers, so a
 * collider has to go through remove() before it is destroyed; while calls run, colliders are held
 * by Ref instead.
 */
#include "engine/physics/TriggerContacts.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>

namespace engine::detail {
namespace {

using Callback = void (Component::*)(Collider&);

// Gives both orders of a pair one form, so plain equality finds duplicates and earlier pairs.
TriggerContacts::Overlap ordered(Collider* a, Collider* b) {
    return a->instanceId() < b->instanceId() ? TriggerContacts::Overlap{a, b}
                                             : TriggerContacts::Overlap{b, a};
}

/// Calls `callback(other)` on the enabled components of the collider's object and of its rigidbody's.
void notify(Collider& self, const Ref<Collider>& other, Callback callback) {
    std::vector<GameObject*> objects{&self.gameObject()};
    if (Rigidbody* body = self.attachedRigidbody(); body && &body->gameObject() != objects.front()) {
        objects.push_back(&body->gameObject());
    }
    // Collected before the first call, since a callback may add or remove components on the
    // objects being walked.
    std::vector<Ref<Component>> targets;
    for (GameObject* object : objects) {
        if (object->activeInHierarchy()) {
            for (Component* component : object->getComponents<Component>()) {
                targets.emplace_back(component);
            }
        }
    }
    // A call may destroy or disable anything, the other collider included: check before each one.
    for (const Ref<Component>& target : targets) {
        if (target && other && target->isActiveAndEnabled()) {
            (target.get()->*callback)(*other);
        }
    }
}

void notifyBoth(const Ref<Collider>& a, const Ref<Collider>& b, Callback callback) {
    if (a && b) {
        notify(*a, b, callback);
    }
    // Tested again because the first round of calls may have destroyed either collider.
    if (a && b) {
        notify(*b, a, callback);
    }
}

} // namespace

bool TriggerContacts::contains(const Overlap& pair) const {
    return std::find(pairs_.begin(), pairs_.end(), pair) != pairs_.end();
}

void TriggerContacts::update(const std::vector<Overlap>& overlaps) {
    std::vector<Overlap> next;
    for (const auto& [a, b] : overlaps) {
        const Overlap pair = ordered(a, b);
        if (std::find(next.begin(), next.end(), pair) == next.end()) {
            next.push_back(pair);
        }
    }
    struct Call {
        Overlap pair;
        Ref<Collider> a;
        Ref<Collider> b;
        Callback callback;
    };
    std::vector<Call> calls;
    for (const Overlap& pair : next) {
        // contains() still looks at the previous step's pairs here, which is what tells stay from
        // enter.
        calls.push_back({pair, pair.first, pair.second,
                         contains(pair) ? &Component::onTriggerStay : &Component::onTriggerEnter});
    }
    for (const Overlap& pair : pairs_) {
        if (std::find(next.begin(), next.end(), pair) == next.end()) {
            calls.push_back({pair, pair.first, pair.second, &Component::onTriggerExit});
        }
    }
    // Replaced before any callback runs, so a remove() made inside one acts on the new pairs.
    pairs_ = std::move(next);
    for (const Call& call : calls) {
        // A collider that left the world during an earlier call already had its exits.
        if (call.callback == &Component::onTriggerExit || contains(call.pair)) {
            notifyBoth(call.a, call.b, call.callback);
        }
    }
}

void TriggerContacts::remove(Collider& collider) {
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> ended;
    // The pairs are taken out before the exit calls, so a nested remove() of the same collider
    // finds none of them and sends no second exit.
    std::erase_if(pairs_, [&](const Overlap& pair) {
        if (pair.first != &collider && pair.second != &collider) {
            return false;
        }
        ended.emplace_back(pair.first, pair.second);
        return true;
    });
    for (const auto& [a, b] : ended) {
        notifyBoth(a, b, &Component::onTriggerExit);
    }
}

} // namespace engine::detail
