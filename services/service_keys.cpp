// The services' application keys are values of the build configuration (CMake cache variables
// PP_ADS_KEY_ANDROID, PP_ADS_KEY_IOS, PP_ATTRIBUTION_KEY), never part of the source.
#include "services/ads_manager.h"

#ifndef PP_ADS_KEY_ANDROID
#define PP_ADS_KEY_ANDROID ""
#endif
#ifndef PP_ADS_KEY_IOS
#define PP_ADS_KEY_IOS ""
#endif
#ifndef PP_ATTRIBUTION_KEY
#define PP_ATTRIBUTION_KEY ""
#endif

std::string_view AdAppKey(bool android, bool ios) {
    if (android) return PP_ADS_KEY_ANDROID;
    if (ios) return PP_ADS_KEY_IOS;
    return {};
}

std::string_view AttributionAppKey() { return PP_ATTRIBUTION_KEY; }
