#pragma once

#include <string>
#include <typeinfo>

/// What every `MonoSingleton` type shares: the run of the game their class-wide values belong to, and
/// the readable names of the manager types.
class MonoSingletonRegistry {
public:
    /// Forgets the class-wide values of every manager type (registration, temporary flag, initialisation,
    /// survive-scene-load choice), as a fresh process of the game starts with them. The game never calls
    /// this: test fixtures do, because one test process runs many worlds, each standing for one run.
    static void resetAll();
    /// Counts the calls of `resetAll`; a type whose values belong to an older run resets them first.
    static int generation();
    /// The class name of `type` as written in code, e.g. "GameManager".
    static std::string typeName(const std::type_info& type);
};
