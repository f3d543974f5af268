#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// The open and save file choosers and the folder chooser behind one small object that keeps
// what was chosen. Everything goes through the platform's chooser hook.
class CFileChooser
{
public:
    // Opens files, no flags, no filter.
    CFileChooser();
    // initialName may be null; it is cut to what the name buffer holds (259 characters).
    CFileChooser(bool open, const QString &defaultExt, const QString *initialName,
                 std::uint32_t flags, const QString &filter, QWidget *parent);
    virtual ~CFileChooser();

    // 1 when a file was chosen, 2 when the chooser was cancelled.
    virtual int DoModal();

    QString GetPathName() const;
    // The chosen name with its extension.
    QString GetFileName() const { return m_titleBuffer; }
    QString GetFileTitle() const;
    // With its dot.
    QString GetFileExt() const;
    // Ending with its separator.
    QString GetFolder() const;
    QString GetDrive() const { return QString(); } // POSIX paths have no drive
    // The start of a walk through the chosen paths.
    qsizetype GetNameBuffer() const { return 0; }
    // The next chosen path; the position becomes -1 after the last.
    QString GetNextPathName(qsizetype &position) const;

    // prompt: the text shown in the chooser. 1 when a folder was chosen, 2 otherwise.
    int BrowseForFolder(const QString &prompt, const QString *initialFolder, std::uint32_t flags,
                        QWidget *parent);
    QString GetFolderPath() const { return m_folderBuffer; }

    std::uint32_t GetFlags() const { return m_flags; }

private:
    QChar Separator() const;

    bool m_open = true;
    QString m_defaultExt;
    std::uint32_t m_flags = 0;
    QString m_filter;
    QWidget *m_owner = nullptr;
    // The chosen path; with several files chosen, the folder and then each name, each item
    // ended by the separator.
    QString m_nameBuffer;
    QString m_titleBuffer;
    QString m_folderBuffer;
};
