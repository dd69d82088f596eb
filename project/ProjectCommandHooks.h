#pragma once

#include <QString>

#include <functional>
#include <optional>

struct FilterSettings;
struct GlobalDataBlock;

/** \brief The job site and section a user chose in the open dialog. */
struct SectionChoice
{
    QString SiteFolder; //!< full path of the job site, no trailing separator
    QString Section;    //!< file title of the project file
};

/** \brief What the project commands (open, new, new section, save as, defaults, loading) need of the rest
 * of the program.
 *
 * Each member stands for one operation of the main view, of a dialog or of
 * a subsystem built elsewhere; an empty member means "nothing" (for the
 * questions: the answer No, for the choices: cancelled), so the commands
 * stay sound before everything is installed. `InstallProjectCommands`
 * fills the members the view offers; tests install their own. GUI thread.
 */
struct ProjectCommandHooks
{
    // --- Subsystems built elsewhere ---------------------------------------------------------
    //! Reads the job site's settings files into the program's state (with no job site: their defaults).
    std::function<void()> LoadSettings;
    //! Writes the open job site's settings files.
    std::function<void()> SaveSettings;
    //! Reads the job site's coordinate-system file (defaults without a job site) and applies it.
    std::function<void()> ReadCoordinateSystem;
    //! Lists the background maps and reads the geolines of a block's job site.
    std::function<void(GlobalDataBlock&)> LoadPlanningData;
    //! Sets the histogram reference value of a map window (0 left, 1 right).
    std::function<void(int window, double value)> SetHistogramReference;
    //! The view's display filter, or nullptr while there is none.
    std::function<FilterSettings*()> DisplayFilter;

    // --- The main view ----------------------------------------------------------------------
    std::function<void()> CloseDiagnosticLogs;
    std::function<void()> OpenDiagnosticLogs;
    //! Switches off the mouse tool, the section line, the planning-data edit modes and the point-analysis
    //! marker.
    std::function<void()> EndInteractionModes;
    //! Applies the language of the open job site to texts, menus and the view.
    std::function<void()> ApplyLanguage;
    //! Refilters every record and rebuilds both windows.
    std::function<void()> ApplyFilterToAll;
    //! Lays out the view for its client size.
    std::function<void()> LayoutView;
    //! Gives a map window its own view again, which recomputes it and redraws.
    std::function<void(int window)> RenewWindowView;
    //! Allocates both map windows' buffers anew.
    std::function<void()> AllocateWindowBuffers;
    //! Runs a step that empties the program's record list (and may fill it anew) with drawing paused and
    //! clears both map windows' cells with it: the records that come next take the list's nodes from the
    //! first on, and a cell still naming one would name the new record.
    std::function<void(const std::function<void()>& step)> EmptyRecordList;
    std::function<void()> SetupWindowPanels;
    std::function<void()> UpdateTitle;
    //! Makes the program's folder the current folder again (after a file dialog).
    std::function<void()> RestoreCurrentFolder;
    //! Runs a command later on the GUI thread.
    std::function<void(int command)> PostCommand;

    // --- Dialogs and messages ---------------------------------------------------------------
    //! The open dialog; nullopt when it was not closed with "Laden".
    std::function<std::optional<SectionChoice>()> ChooseSection;
    //! The new-project dialog (with the template flag); true after OK, when it has written the global
    //! block's job-site folder, section, comment and the project type and halving slots.
    std::function<bool(bool hasTemplate)> RunNewProjectDialog;
    //! The text-input dialog: nullopt when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& proposal)> AskText;
    //! A question with Yes and No, No being the default; true for Yes.
    std::function<bool(const QString& text, const QString& caption)> AskYesNo;
    //! A message with an OK button.
    std::function<void(const QString& text, const QString& caption)> ShowMessage;
    //! The save-file dialog: the chosen path, or empty when cancelled.
    std::function<QString(const QString& filter, const QString& proposal)> ChooseSaveFile;
    //! Shows (true) or ends (false) the wait cursor.
    std::function<void(bool on)> WaitCursor;

    // Calls that do nothing when the member is empty.
    void call(const std::function<void()>& f) const
    {
        if (f)
            f();
    }
    bool askYesNo(const QString& text, const QString& caption) const
    {
        return AskYesNo && AskYesNo(text, caption);
    }
    void showMessage(const QString& text, const QString& caption) const
    {
        if (ShowMessage)
            ShowMessage(text, caption);
    }
    void emptyRecordList(const std::function<void()>& step) const
    {
        if (EmptyRecordList)
            EmptyRecordList(step);
        else
            step();
    }
    FilterSettings* displayFilter() const { return DisplayFilter ? DisplayFilter() : nullptr; }
    void waitCursor(bool on) const
    {
        if (WaitCursor)
            WaitCursor(on);
    }
};

/** \brief The program's one set of project command hooks. GUI thread. */
ProjectCommandHooks& projectCommandHooks();
