/*
 * Keeps the SDK's identifiers, options and initialised flag in one process-wide state, with each
 * access made under its mutex. Identifiers come from `configure` or, failing that, from the
 * environment on the first call to `settings`. `initialize` does not read them from there: the
 * caller passes them in, and they are only checked and logged in masked form, not stored.
 * `shutdown` clears all three parts of the state.
 */
#include "engine/services/SocialSdk.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace engine {
namespace {

struct State {
    std::mutex mutex;
    std::optional<SocialSdkSettings> settings; ///< Empty until configured or first read.
    SocialSdkOptions options;
    bool initialized = false;
};

// Built on first use, which the language makes safe when several threads arrive at once.
State& state() {
    static State s;
    return s;
}

// The name is copied into a string because `getenv` needs a terminated one. An unset variable and
// an empty one both give an empty result.
std::string environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? value : "";
}

bool isDigits(std::string_view text, size_t length, bool hexadecimal) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [hexadecimal](char c) {
               // The character functions are undefined for negative values, which a plain `char`
               // outside ASCII can have.
               const auto u = static_cast<unsigned char>(c);
               return hexadecimal ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
           });
}

/// Warns about a missing or malformed identifier, naming where it is configured (`where`) but never its
/// value.
void check(std::string_view what, std::string_view value, bool wellFormed, std::string_view shape,
           std::string_view where) {
    // Emptiness is tested first, so a missing value gets one warning and not a second about its
    // shape.
    if (value.empty()) {
        Log::warning(fmt::format("Social SDK: no {} is configured ({}); running without it.", what, where));
    } else if (!wellFormed) {
        Log::warning(fmt::format("Social SDK: the {} is not {}.", what, shape));
    }
}

} // namespace

SocialSdkSettings SocialSdkSettings::fromEnvironment() {
    return {environment(appIdVariable), environment(clientTokenVariable)};
}

void SocialSdk::configure(SocialSdkSettings settings) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Once set, even to empty identifiers, the environment is no longer consulted until
    // `shutdown`.
    s.settings = std::move(settings);
}

SocialSdkSettings SocialSdk::settings() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The environment is read once and kept, so later changes to the variables go unnoticed until
    // `shutdown`.
    if (!s.settings) {
        s.settings = SocialSdkSettings::fromEnvironment();
    }
    // Returned as a copy, so the caller holds nothing that needs the lock.
    return *s.settings;
}

void SocialSdk::initialize(std::string_view appId, std::string_view clientToken,
                           const SocialSdkOptions& options) {
    // The app identifier may also come from the application's command line; the client token, a secret,
    // comes only from the environment.
    check("app identifier", appId, isDigits(appId, 15, false), "a 15-digit number",
          fmt::format("set {} or pass it on the command line", SocialSdkSettings::appIdVariable));
    check("client token", clientToken, isDigits(clientToken, 32, true), "32 hexadecimal digits",
          fmt::format("set {} in the environment", SocialSdkSettings::clientTokenVariable));
    State& s = state();
    {
        // The lock covers only the assignments; the checks before it and the logging after it use
        // the arguments alone.
        std::lock_guard lock(s.mutex);
        s.options = options;
        s.initialized = true;
    }
    Log::info(fmt::format("Social SDK: initialised (app {}, client token {}, locale {}).", mask(appId),
                          mask(clientToken), options.locale));
}

bool SocialSdk::isInitialized() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

SocialSdkOptions SocialSdk::options() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.options;
}

void SocialSdk::shutdown() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Also drops identifiers given to `configure`, which must be called again if they are still
    // wanted.
    s.settings.reset();
    s.options = {};
    s.initialized = false;
}

std::string SocialSdk::mask(std::string_view secret) {
    if (secret.empty()) {
        return "(not set)";
    }
    // Showing 4 characters of a short secret would give away too much of it: 11 characters yield
    // "(set)", while 12 show the last 4 and hide 8. The fixed "****" does not reveal the length.
    if (secret.size() < 12) {
        return "(set)";
    }
    return "****" + std::string(secret.substr(secret.size() - 4));
}

} // namespace engine
