#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

/** \brief One route of the main view's command map: the command and the names of the view's entries.
 *
 * The names say which entry of the view carries a command out; whether it
 * is available is decided by the handlers the program has installed
 * (`CDorvView::SetCommandHandler`), never by a name in this table. A command
 * whose handler is not installed is shown disabled.
 */
struct CommandRoute
{
    int command;
    const char* handler;       //!< the view's entry, nullptr when the command never has one
    const char* updateHandler; //!< nullptr when the command has no update rule
};

/** \brief Every command route of the main view, in the order of the view's map. */
const std::vector<CommandRoute>& CommandRoutes();

/** \brief The route of a command, or nullptr when the view does not route it. */
const CommandRoute* FindRoute(int command);

/** \brief The state the update rules read; gathered from the view, the run-time flags and the project. */
struct CommandInputs
{
    bool BarsShown = true;
    bool ExpertMode = false;
    bool Recording = false;
    bool Online = false;
    bool TestMode = false;
    int MouseTool = 0;
    bool FilterOn = false;
    bool SiteOpen = false; //!< the job-site folder is not empty
    int RecordCount = 0;
    bool ZoomSynchron = false;
    bool SplitScreen = false;
    int LayerCount = 0;
    int GeolineCount = 0;
    bool ShowStationNames = false;
    bool GeolineMoveMode = false;
    bool GeolineRotateMode = false;
    bool MapBelowData = false;
    int MapFileCount = 0;
    bool MapOriginMode = false;
    bool MapMoveMode = false;
    bool MapRotateMode = false;
    bool MapDragMode = false;
    bool ImportedMapPending = false;
    bool GeoLibAvailable = false;
    bool CopyRunning = false;         //!< an import or backup copies a job site
    std::array<int, 2> WindowTypes{}; //!< the types the left and the right map window show
    //! The commands whose handler the program has installed; only these can be enabled.
    std::set<int> Handled;
};

/** \brief What an update rule decides; an empty field leaves that state as it is. */
struct CommandUiState
{
    std::optional<bool> visible; //!< applies to the toolbar button only
    std::optional<bool> enabled;
    std::optional<bool> checked;
};

/** \brief Whether a command waits while a job site is copied: it would write into or swap the open job site
 * (recording, a section, a load, a new job site), start a second copy, or end the program midway.
 */
bool WaitsForSiteCopy(int command);

/** \brief The update rule of a command applied to the inputs. */
CommandUiState CommandUpdate(int command, const CommandInputs& in);

/** \brief Whether a command is enabled: it has an installed handler and its rule (if any) enables it.
 *
 * A command without an installed handler is disabled whatever its rule
 * says, so nothing is ever offered that does nothing.
 */
bool CommandEnabled(int command, const CommandInputs& in);

/** \brief Every command of the route map. */
std::set<int> RoutedCommands();

/** \brief The 27 toolbar buttons, left to right. */
extern const std::array<int, 27> ToolbarCommands;

/** \brief One pop-up of the main menu: the text-table entry of its caption and its items (0 = separator). */
struct MenuPopup
{
    int captionEntry;
    std::vector<int> items;
};

/** \brief The eight pop-ups of the main menu in bar order. */
const std::array<MenuPopup, 8>& MainMenuLayout();

/** \brief The order in which the frame retitles the menu items. */
const std::vector<int>& MenuTranslationOrder();

//! Position of the planning-data pop-up, which the driver restriction removes.
constexpr int PlanningMenuPosition = 4;

/** \brief The registry value that asks for the driver restriction. */
constexpr const char* HideMenuForDriverPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg\\HideMenuForDriver";

/** \brief The driver restriction: the value is not 0 and the user is "DRIVER" in any case.
 *
 * A user-interface restriction only: it hides menu entries, it controls no access.
 */
bool DriverRestriction(uint32_t hideMenuForDriver, const QString& userName);

/** \brief Caption entries of the menu bar's pop-ups, by position, with or without the planning-data pop-up.
 */
std::vector<int> MenuCaptionEntries(bool driverRestricted);
