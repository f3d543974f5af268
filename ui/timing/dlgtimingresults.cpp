// The Timing page's results files: what the results file commands need of the page, and what
// the reader needs of it.

#include "ui/timing/dlgtiming.h"

#include "core/pagehost.h"
#include "grid/gridctrl.h"
#include "links/decoderlink.h"
#include "outputs/sessionoutputs.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dialogs/dlgrecovery.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "widgets/colortabctrl.h"
#include "widgets/styledlabel.h"

#include <QLineEdit>

bool CDlgTiming::ReadResultsFile(bool merge)
{
    // The page only passes the request on; the result is the command object's own.
    return m_resultsCommands.ReadResultsFile(merge);
}

void CDlgTiming::SessionReplaced()
{
    // All three grids that list crossings or places are emptied together, so that no row of the
    // replaced session stays beside the new one's.
    ClearPlaceGrid();
    m_pAllPane->ClearGrid();
    m_pSinglePane->ClearGrid();
}

void CDlgTiming::CrossingsLogged(std::size_t crossings)
{
    // The rows must exist before the repaint, or the latest crossings would have none to appear
    // in.
    m_pAllPane->GrowRows(crossings);
    m_pAllPane->Grid()->Refresh();
}

void CDlgTiming::SetLabelText(int labelId, const std::string &text)
{
    // An id the clock band has no label for is skipped here, yet the time remaining still reaches
    // the outputs below, which do not depend on the label.
    if (CStyledLabel *label = m_clocks->LabelById(labelId))
        label->SetText(QString::fromLatin1(text));
    if (labelId == CResultsCommandPage::kTimeRemainingLabel)
        m_outputs.SetTimeRemainingText(text);
}

void CDlgTiming::SetTitleEdit(const std::string &text)
{
    // The bytes are taken as Latin-1, one character each: 0xE9 becomes é.
    m_clocks->TitleEdit()->setText(QString::fromLatin1(text));
}

void CDlgTiming::SetMainWindowTitle(const std::string &title)
{
    m_host.SetMainWindowTitle(title);
}

void CDlgTiming::EnablePaneTab(int index, bool enable)
{
    m_paneTabs->EnableTab(index, enable);
}

void CDlgTiming::SelectPaneTab(int index)
{
    m_paneTabs->SelectTab(index);
}

void CDlgTiming::SetupCrossingPanes()
{
    m_pAllPane->SetupGrid(true);
    m_pSinglePane->SetupGrid();
}

void CDlgTiming::SetupResultsPane()
{
    m_pResultsPane->SetupGrid();
}

void CDlgTiming::ResizeResultsRows()
{
    m_pResultsPane->ResizeRows();
}

const void *CDlgTiming::ChooserOwner() const
{
    // The page's address serves as an untyped handle, so the caller needs no widget type.
    return this;
}

int CDlgTiming::RunRecoveryDialog()
{
    CDlgRecovery dialog(m_session.Link(), m_race, this);
    // The dialog is modal, so this blocks until it closes. Cancelling gives a code of its own,
    // which keeps it apart from the choice held in m_recover.
    if (dialog.exec() != QDialog::Accepted)
        return CResultsCommandPage::kRecoveryCancelled;
    return dialog.m_recover;
}

void CDlgTiming::UpdateFtpControls()
{
    m_host.UpdateFtpControls();
}
