#pragma once

#include "engine/core/Component.h"
#include "engine/core/Find.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "game/core/MonoSingletonRegistry.h"

#include <string>

/// Base of the game's managers: one registered instance per manager type T, reached through `instance()`.
///
/// The class-wide values live for the whole process (see `MonoSingletonRegistry::resetAll`). A manager
/// either keeps the base creation step (`awake`: register, destroy duplicates, initialise once) or
/// overrides `awake` with its own, which replaces it entirely; likewise for the quit step.
template <class T>
class MonoSingleton : public engine::Component {
public:
    /// The registered instance: found in the loaded scenes, or created as a temporary instance with a
    /// warning; `Init` runs once per process. Null only when even the temporary instance failed.
    static T* instance();
    /// True once `instance()` had to create a temporary instance.
    static bool isTemporaryInstance() {
        refresh();
        return isTemporaryInstance_;
    }

    /// Called once per type per process, at the first lookup or base creation step. Overrides set
    /// `persistOnSceneLoad` and call the base.
    virtual void Init() {}

    /// Base creation step: registers this component, or destroys it when another one is registered.
    void awake() override;
    /// Base quit step: clears the registration.
    void onApplicationQuit() override { m_Instance.reset(); }

protected:
    MonoSingleton() = default;

    /// Whether the base creation step marks the registered instance's object to survive scene loads.
    static inline bool persistOnSceneLoad = true;

private:
    /// Brings the class-wide values to the current run of the game.
    static void refresh();

    static inline engine::Ref<T> m_Instance;
    static inline bool isTemporaryInstance_ = false;
    static inline bool _isInitialized = false;
    static inline int generation_ = 0;
};

template <class T>
void MonoSingleton<T>::refresh() {
    if (generation_ == MonoSingletonRegistry::generation()) {
        return;
    }
    generation_ = MonoSingletonRegistry::generation();
    m_Instance.reset();
    isTemporaryInstance_ = false;
    _isInitialized = false;
    persistOnSceneLoad = true;
}

template <class T>
T* MonoSingleton<T>::instance() {
    refresh();
    if (m_Instance) {
        return m_Instance.get();
    }
    m_Instance = engine::findObjectOfType<T>();
    if (!m_Instance) {
        const std::string name = MonoSingletonRegistry::typeName(typeid(T));
        engine::Log::warning("No instance of " + name + ", a temporary one is created.");
        isTemporaryInstance_ = true;
        engine::GameObject& holder = engine::GameObject::create("Temp Instance of " + name);
        holder.addComponent<T>();
        m_Instance = holder.getComponent<T>();
        if (!m_Instance) {
            engine::Log::error("Problem during the creation of " + name);
            return nullptr;
        }
    }
    if (!_isInitialized) {
        _isInitialized = true;
        m_Instance->Init();
    }
    return m_Instance.get();
}

template <class T>
void MonoSingleton<T>::awake() {
    refresh();
    T& self = static_cast<T&>(*this);
    if (!m_Instance) {
        m_Instance = self;
    } else if (m_Instance.get() != &self) {
        engine::Log::error("Another instance of " + MonoSingletonRegistry::typeName(typeid(self)) +
                           " is already exist! Destroying self...");
        engine::Object::destroyImmediate(*this);
        return;
    }
    if (!_isInitialized) {
        _isInitialized = true;
        Init();
        if (persistOnSceneLoad) {
            engine::SceneManager::dontDestroyOnLoad(gameObject());
        }
    }
}
