#pragma once

#include <initializer_list>
#include <map>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Variants of the interface, each drawn at random once for a user and then kept.
enum class Feature {
#define VESK_FEATURE(name, key) name,
#include "vesk/core/features.inc"
#undef VESK_FEATURE
};

/// Cheap enough to ask every time: do not keep the answer in a static.
bool IsFeatureOn(Feature feature);

/// The stored choice for a key, drawn and stored when there is none. Reads the registry on every call.
bool PickFeatureVariant(std::wstring_view key);

/// All choices made so far, as stored.
WideString ReadSVar();
WideString ReadInstallerSVar();

/// What IsFeatureOn answers while a ScopedFeatures lives.
struct FeatureChoices {
    bool others = false;
    std::map<Feature, bool> chosen;

    static FeatureChoices AllOn() { return {true, {}}; }
    static FeatureChoices AllOff() { return {false, {}}; }
    static FeatureChoices Only(std::initializer_list<Feature> features);
    void Set(Feature feature, bool on) { chosen[feature] = on; }
};

/// `const ScopedFeatures features(FeatureChoices::Only({Feature::Newbtn}));`
using ScopedFeatures = ScopedOverride<FeatureChoices>;

}  // namespace vesk
