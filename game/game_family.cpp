#include "game/game_family.h"

namespace varnhold {

namespace {

// Unreal Tournament's routing as Varnhold has always had it. ".umx" is what the game's music
// packages are really called; ".umr" stays for anything that relies on it.
constexpr ContentRoute kUnrealTournamentRoutes[] = {
    {".unr", "Maps"},  {".utx", "Textures"}, {".umr", "Music"},
    {".umx", "Music"}, {".uax", "Sounds"},   {".u", "System"},
};
// The second generation: each line as its shipped ini writes it in [Core.System] Paths.
constexpr ContentRoute kUnrealTournament2004Routes[] = {
    {".ut2", "Maps"},         {".utx", "Textures"},   {".uax", "Sounds"}, {".umx", "Music"},
    {".usx", "StaticMeshes"}, {".ukx", "Animations"}, {".u", "System"},   {".uvx", "Saves"},
};
constexpr ContentRoute kUnrealRoutes[] = {
    {".unr", "Maps"}, {".utx", "Textures"}, {".uax", "Sounds"}, {".umx", "Music"}, {".u", "System"},
};
constexpr ContentRoute kDeusExRoutes[] = {
    {".dx", "Maps"}, {".utx", "Textures"}, {".uax", "Sounds"}, {".umx", "Music"}, {".u", "System"},
};
constexpr ContentRoute kKillingFloorRoutes[] = {
    {".rom", "Maps"},         {".utx", "Textures"},   {".uax", "Sounds"}, {".umx", "Music"},
    {".usx", "StaticMeshes"}, {".ukx", "Animations"}, {".u", "System"},
};

constexpr std::string_view kUnrealTournamentKeys[] = {"UnrealTournament"};
constexpr std::string_view kUnrealTournamentHomes[] = {".utpg", ".loki/ut"};
constexpr std::string_view kUnrealTournamentPlaces[] = {"~/.local/share/OldUnreal/UnrealTournament",
                                                        "~/.local/games/ut", "~/games/ut",
                                                        "/usr/local/games/ut"};

constexpr std::string_view kUnrealTournament2004Keys[] = {"UT2004"};
constexpr std::string_view kUnrealTournament2004Homes[] = {".ut2004"};
constexpr std::string_view kUnrealTournament2004Places[] = {
    "~/.local/share/OldUnreal/UT2004", "~/.local/games/ut2004", "~/games/ut2004",
    "/usr/local/games/ut2004"};

constexpr std::string_view kUnrealTournament2003Keys[] = {"UT2003"};
constexpr std::string_view kUnrealTournament2003Homes[] = {".ut2003"};
constexpr std::string_view kUnrealTournament2003Places[] = {"/usr/local/games/ut2003"};

// Installers of Unreal Gold have written either spelling; the original game's its own name.
constexpr std::string_view kUnrealKeys[] = {"Unreal Gold", "UnrealGold", "Unreal"};
constexpr std::string_view kUnrealPlaces[] = {"~/.local/share/OldUnreal/UnrealGold"};

constexpr std::string_view kDeusExKeys[] = {"Deus Ex"};

constexpr std::string_view kKillingFloorHomes[] = {".killingfloor"};

constexpr GameDescription kGames[] = {
    {"Unreal Tournament", "UnrealTournament.ini", kUnrealTournamentKeys, kUnrealTournamentHomes,
     "UnrealTournament.log", kUnrealTournamentPlaces, kUnrealTournamentRoutes, false, "uz"},
    {"Unreal Tournament 2004", "UT2004.ini", kUnrealTournament2004Keys, kUnrealTournament2004Homes,
     "UT2004.log", kUnrealTournament2004Places, kUnrealTournament2004Routes, true, "uz2"},
    {"Unreal Tournament 2003", "UT2003.ini", kUnrealTournament2003Keys, kUnrealTournament2003Homes,
     "UT2003.log", kUnrealTournament2003Places, kUnrealTournament2004Routes, true, "uz2"},
    {"Unreal", "Unreal.ini", kUnrealKeys, {}, "", kUnrealPlaces, kUnrealRoutes, true, "uz"},
    {"Deus Ex", "DeusEx.ini", kDeusExKeys, {}, "", {}, kDeusExRoutes, true, "uz"},
    {"Killing Floor",
     "KillingFloor.ini",
     {},
     kKillingFloorHomes,
     "KillingFloor.log",
     {},
     kKillingFloorRoutes,
     true,
     "uz2"},
};

}  // namespace

std::span<const GameDescription> GameFamily() {
    return kGames;
}

const GameDescription& UnrealTournament() {
    return kGames[0];
}

}  // namespace varnhold
