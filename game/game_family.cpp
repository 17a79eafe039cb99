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
    // The first game Varnhold served, known by heart: its ini is not read for its cache or its
    // routing, and its index keys are plain stored names.
    {.name = "Unreal Tournament",
     .iniName = "UnrealTournament.ini",
     .registryKeys = kUnrealTournamentKeys,
     .homes = kUnrealTournamentHomes,
     .logName = "UnrealTournament.log",
     .installPlaces = kUnrealTournamentPlaces,
     .routes = kUnrealTournamentRoutes,
     .readsOwnIni = false,
     .numberedIndexKeys = false,
     .wrongFolderValueRaises = true,
     .redirectFormat = "uz"},
    {.name = "Unreal Tournament 2004",
     .iniName = "UT2004.ini",
     .registryKeys = kUnrealTournament2004Keys,
     .homes = kUnrealTournament2004Homes,
     .logName = "UT2004.log",
     .installPlaces = kUnrealTournament2004Places,
     .routes = kUnrealTournament2004Routes,
     .redirectFormat = "uz2"},
    {.name = "Unreal Tournament 2003",
     .iniName = "UT2003.ini",
     .registryKeys = kUnrealTournament2003Keys,
     .homes = kUnrealTournament2003Homes,
     .logName = "UT2003.log",
     .installPlaces = kUnrealTournament2003Places,
     .routes = kUnrealTournament2004Routes,
     .redirectFormat = "uz2"},
    {.name = "Unreal",
     .iniName = "Unreal.ini",
     .registryKeys = kUnrealKeys,
     .installPlaces = kUnrealPlaces,
     .routes = kUnrealRoutes,
     .redirectFormat = "uz"},
    {.name = "Deus Ex",
     .iniName = "DeusEx.ini",
     .registryKeys = kDeusExKeys,
     .routes = kDeusExRoutes,
     .redirectFormat = "uz"},
    {.name = "Killing Floor",
     .iniName = "KillingFloor.ini",
     .homes = kKillingFloorHomes,
     .logName = "KillingFloor.log",
     .routes = kKillingFloorRoutes,
     .redirectFormat = "uz2"},
};

}  // namespace

std::span<const GameDescription> GameFamily() {
    return kGames;
}

const GameDescription* FindGame(std::string_view name) {
    for (const GameDescription& game : kGames) {
        if (game.name == name)
            return &game;
    }
    return nullptr;
}

const GameDescription& FallbackGame() {
    return kGames[0];
}

}  // namespace varnhold
