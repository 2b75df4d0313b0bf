#pragma once
// The armed criminals: their templates with the state graph they fight by, and the city's spawn
// regions (with cover spots) that the hostage and mass-shooting missions use.
class World;
class SceneObject;
struct CityLayout;

void RegisterEnemyTemplates(World& world);
// On the game core object, after the event hub exists.
void BuildEnemies(World& world, SceneObject* core, SceneObject* cityRoot, const CityLayout& city);

inline constexpr const char* kEnemyPistolCitizenPath = "Enemies/Pistol_Citizen";
inline constexpr const char* kEnemyRifleCitizenPath = "Enemies/Rifle_Citizen";
inline constexpr const char* kEnemyShotgunCitizenPath = "Enemies/Shotgun_Citizen";
inline constexpr const char* kEnemyPistolPath = "Enemies/Pistol";
inline constexpr const char* kEnemyRiflePath = "Enemies/Rifle";
inline constexpr const char* kHostagePackPath = "Enemies/HostagePack";
