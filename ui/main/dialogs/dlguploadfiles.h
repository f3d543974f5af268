#pragma once

#include "platform/appmessages.h"
#include "widgets/modaldialog.h"

#include <string>
#include <vector>

class CBrowseEdit;
class CResultsConversionPage;
class QCheckBox;
class QListWidget;
class QtMessageTarget;

// "Current Races in Upload Directory - Select Files to Upload": the results XML files waiting
// in "UploadXML", one row each, to tick for the upload; Browse converts a folder of results
// files into that folder first. The caller sets m_strPattern before the run and asks
// GetChosenFiles afterwards, which gives nothing after Cancel.
class CDlgUploadFiles : public CModalDialog
{
public:
    static constexpr int kDialogId = 220;
    static constexpr int kList = 1279;
    static constexpr int kManualTimes = 1260;
    static constexpr int kBrowse = 1284;
    static constexpr int kBrowseLabel = 1286;
    static constexpr int kSelectAll = 1280;
    static constexpr int kSelectNone = 1281;
    static constexpr int kDeleteSelected = 1285;

    // The conversion reads the results files through the page; without one Browse is off.
    explicit CDlgUploadFiles(CResultsConversionPage *page, QWidget *parent = nullptr);

    // The data root followed by "/UploadXML/*.xml".
    std::string m_strPattern;

    // Appends every chosen row followed by ".XML"; the count of rows.
    int GetChosenFiles(std::vector<std::string> &files) const;
    void ListUploadFiles();

    QCheckBox *m_chkManualTimes;
    CBrowseEdit *m_browse;
    QListWidget *m_list;

    void accept() override;
    void reject() override;

protected:
    void OnInitDialog() override;

private:
    void SetAllChecked(bool checked);
    std::vector<std::string> CheckedRows() const;
    void OnDeleteSelected();
    void OnManualTimes(bool checked);
    // WM_BROWSE_CHANGED from the Browse button: the picked folder converted.
    LRESULT ConvertResultsFolder(WPARAM wParam, LPARAM lParam);

    CResultsConversionPage *m_page;
    QtMessageTarget *m_target;
    std::vector<std::string> m_chosen;
};
