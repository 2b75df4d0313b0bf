/*
 * Keeps one table of uniform sets and derives from it the customization's officer lists, the stats
 * lookup and the menu figures. A set is known by its index in the table: UniformAssetName turns a
 * look and that index into a name, and the catalogue, the menu templates and LoadOfficerStats
 * share that function, so their names agree. The table and the looks are constant, so the
 * functions here can run in any order.
 */
#include "content/officer_looks.h"

#include <array>
#include <cstdio>

#include "platform/base/color.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

namespace {
// Position in kSets is the set number, so inserting or reordering rows changes which asset name,
// setID, price and stats belong together.
struct UniformSet {
    int price;
    bool premium;
    Color cloth;
    OfficerStats stats;
};
// Sets 0 to 7 belong to the ranks (set = rank position) and may be bought before the rank is reached;
// set 5 and the gift sets 8 and 9 are open from the start; set 9 is the premium uniform.
constexpr std::array<UniformSet, 10> kSets{{
    {0, false, {0.10f, 0.15f, 0.35f, 1}, {1, 60, 30, 50}},
    {500, false, {0.12f, 0.22f, 0.45f, 1}, {2, 65, 35, 52}},
    {1000, false, {0.18f, 0.18f, 0.20f, 1}, {3, 70, 40, 55}},
    {1500, false, {0.25f, 0.30f, 0.20f, 1}, {4, 72, 48, 58}},
    {2500, false, {0.05f, 0.05f, 0.08f, 1}, {5, 78, 55, 60}},
    {0, false, {0.55f, 0.55f, 0.60f, 1}, {6, 80, 58, 62}},
    {4000, false, {0.30f, 0.10f, 0.10f, 1}, {7, 86, 66, 66}},
    {6000, false, {0.08f, 0.10f, 0.25f, 1}, {8, 92, 75, 70}},
    {0, false, {0.20f, 0.40f, 0.50f, 1}, {1, 70, 45, 65}},
    {0, true, {0.70f, 0.55f, 0.10f, 1}, {1, 95, 80, 80}},
}};

constexpr Color kLightSkin{0.93f, 0.78f, 0.66f, 1}, kDarkSkin{0.42f, 0.28f, 0.2f, 1};

// The menu's figure on the stand: a body in the uniform's cloth and the look's skin.
SceneObject* BuildMenuOfficer(World& w, const OfficerLook& look, int set) {
    SceneObject* o = w.CreateObject(UniformAssetName(look, set));
    auto* figure = w.CreateObject("Figure", &o->transform)->AddComponent<Renderer>();
    // Half of the 1.8 height, so a figure centred on its transform has its feet at the root's
    // origin.
    figure->gameObject()->transform.SetLocalPosition({0, 0.9f, 0});
    figure->look = look.female ? LookKind::OfficerFemale : LookKind::OfficerMale;
    figure->size = {0.55f, 1.8f, 0.35f};
    // set indexes the table directly and has to be 0 to 9.
    figure->material().color = kSets[static_cast<size_t>(set)].cloth;
    Material skin;
    skin.color = look.white ? kLightSkin : kDarkSkin;
    figure->materials.push_back(skin);
    return o;
}
}  // namespace

const std::vector<OfficerLook>& OfficerLooks() {
    static const std::vector<OfficerLook> looks{{"white_male", true, false},
                                                {"white_female", true, true},
                                                {"black_male", false, false},
                                                {"black_female", false, true}};
    return looks;
}

std::string UniformAssetName(const OfficerLook& look, int set) {
    char number[16];
    // Names count from 01 while sets count from 0: set 0 gives "_uniform01", set 9 gives
    // "_uniform10".
    std::snprintf(number, sizeof number, "%02d", set + 1);
    return std::string(look.name) + "_uniform" + number;
}

void FillOfficerCatalogue(CustomizeManager& customize) {
    // Same order as OfficerLooks(), because index l picks both the look and its list; a fifth look
    // needs a fifth pointer here.
    std::vector<CustomizeManager::Officer>* lists[] = {&customize.whiteMaleOfficers, &customize.whiteFemaleOfficers,
                                                       &customize.blackMaleOfficers, &customize.blackFemaleOfficers};
    for (size_t l = 0; l < OfficerLooks().size(); ++l) {
        // Emptied first, so a repeated call rebuilds the ten entries instead of appending ten
        // more; unlocked flags go back to their starting values too.
        lists[l]->clear();
        for (size_t s = 0; s < kSets.size(); ++s) {
            CustomizeManager::Officer o;
            o.assetName = UniformAssetName(OfficerLooks()[l], static_cast<int>(s));
            o.price = kSets[s].price;
            o.forPurchase = kSets[s].premium;
            o.setID = static_cast<int>(s);
            o.unlocked = s == 0;  // the first uniform of each look is open in the scene data
            lists[l]->push_back(std::move(o));
        }
    }
}

std::optional<OfficerStats> LoadOfficerStats(const std::string& path) {
    constexpr std::string_view prefix = "Officers Stats/";
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string asset = path.substr(prefix.size());
    // Finds the set by rebuilding each name and comparing: "Officers Stats/white_male_uniform03"
    // leaves "white_male_uniform03", which matches set 2 and returns {3, 70, 40, 55}. The look has
    // to match but does not change the stats.
    for (const OfficerLook& look : OfficerLooks())
        for (size_t s = 0; s < kSets.size(); ++s)
            if (UniformAssetName(look, static_cast<int>(s)) == asset) return kSets[s].stats;
    return std::nullopt;
}

void RegisterOfficerLookTemplates(World& world) {
    for (const OfficerLook& look : OfficerLooks()) {
        for (int set = 0; set < static_cast<int>(kSets.size()); ++set)
            world.RegisterTemplate("Officers Menu/" + UniformAssetName(look, set),
                                   [look, set](World& w) { return BuildMenuOfficer(w, look, set); });
    }
}

Color UniformCloth(int set) { return kSets[static_cast<size_t>(set)].cloth; }
int UniformSetCount() { return static_cast<int>(kSets.size()); }
