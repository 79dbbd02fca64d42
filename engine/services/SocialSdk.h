#pragma once

#include <string>
#include <string_view>

namespace engine {

/// The social SDK's identifiers: configuration values, never written to a file or to the log in the clear.
struct SocialSdkSettings {
    /// Environment variable holding the app identifier (a 15-digit number).
    static constexpr std::string_view appIdVariable = "GROOMING_SHOP_SOCIAL_APP_ID";
    /// Environment variable holding the client token (32 hexadecimal digits).
    static constexpr std::string_view clientTokenVariable = "GROOMING_SHOP_SOCIAL_CLIENT_TOKEN";

    std::string appId;
    std::string clientToken;

    /// The values of the two environment variables (empty when unset).
    static SocialSdkSettings fromEnvironment();
};

/// Options of the SDK's initialisation.
struct SocialSdkOptions {
    bool cookies = true;
    bool logging = true;
    bool status = true;
    bool markupParsing = false;
    bool frictionlessRequests = true;
    std::string locale = "en_US";
};

/// The social SDK, kept local: initialising records the options and reports the identifiers masked. It
/// never waits on anything.
class SocialSdk {
public:
    /// Replaces the configured identifiers (the application sets them from its command line); until then
    /// they come from the environment.
    static void configure(SocialSdkSettings settings);
    /// The configured identifiers.
    static SocialSdkSettings settings();

    /// Initialises the SDK. Missing or malformed identifiers are reported with a warning (without their
    /// value) and the SDK runs without them; a second call re-initialises.
    static void initialize(std::string_view appId, std::string_view clientToken,
                           const SocialSdkOptions& options = {});
    static bool isInitialized();
    /// The options of the last initialisation.
    static SocialSdkOptions options();
    /// Back to the uninitialised state, with the identifiers from the environment again.
    static void shutdown();

    /// A secret as it may be shown: "(not set)" when empty, "****" and its last 4 characters when it has at
    /// least 12, else "(set)".
    static std::string mask(std::string_view secret);
};

} // namespace engine
