#pragma once

#include <QString>

/** \brief What a long export tells its dialog and asks it, between its steps.
 *
 * The exports run on the GUI thread; the dialog implements this with its
 * texts and progress bars, dispatches waiting messages in `pump` and
 * answers `cancelled` from its cancel button. The default does nothing and
 * never cancels (benchmarks, the KML export).
 */
class ExportProgress
{
public:
    //! The progress bars an export may drive; a dialog without one ignores it.
    enum Bar
    {
        Step = 0,   //!< the text export's one bar (with the step text)
        Machine,    //!< IC: machine loop
        Layer,      //!< IC: layer loop
        Area,       //!< IC: evaluation blocks, with the block's corners as text
        Evaluation, //!< IC: records evaluated in the current block
        Output,     //!< IC: data lines written
        BarCount
    };

    virtual ~ExportProgress() = default;
    virtual void setText(Bar, const QString&) {}
    virtual void setRange(Bar, int /*maximum*/) {}
    virtual void setValue(Bar, int) {}
    //! Dispatches waiting messages (keeps the dialog responsive; the cancel button is handled here).
    virtual void pump() {}
    virtual bool cancelled() const { return false; }
    /** \brief The text of an evaluation block: its south-west and north-east corner (degrees). */
    virtual QString areaText(double /*west*/, double /*south*/, double /*east*/, double /*north*/)
    {
        return {};
    }
};
