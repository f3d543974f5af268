#pragma once

#include "platform/controlnotify.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QLineEdit;

// WM_BROWSE_CHANGED goes to the owner after every browse: wParam BROWSE_CHOSEN or
// BROWSE_CANCELLED, lParam the control. Owners must look at wParam: it also comes when the
// operator cancelled.
inline constexpr int BROWSE_CHOSEN = 1;
inline constexpr int BROWSE_CANCELLED = 2;

// Style bits of the browse edit (0x0A for a new control).
enum BrowseStyle : std::uint32_t {
    BES_BUTTON_LEFT = 0x01,  // the button part at the left end (else the right)
    BES_GLYPH = 0x02,        // the button shows a glyph (else its caption)
    BES_FLAT = 0x04,         // flat button part (else raised)
    BES_GLYPH_ARROW = 0x08,  // open folder with an arrow
    BES_GLYPH_FOLDER = 0x10, // closed folder
    BES_GLYPH_SEARCH = 0x20, // folder with a magnifying glass
    BES_EDITABLE = 0x40,     // the path can be typed (else read-only)
    BES_FOLDER = 0x80,       // chooses a folder (else files)
};

// A position in the list of chosen paths: an index into it, none, or the typed text's own.
using BrowsePosition = qsizetype;
inline constexpr BrowsePosition kNoBrowsePosition = -1;
inline constexpr BrowsePosition kTypedTextPosition = -2;

// A path field with a browse button in one control: an edit child (id 12345) shows the path, and
// the button part beside it opens the folder or file chooser (through the chooser hook). After
// each browse the control sends its notify message to its owner and, when the operator started
// the browse, posts WM_COMMAND with its control id.
class CBrowseEdit : public QWidget
{
public:
    explicit CBrowseEdit(QWidget *parent = nullptr);

    // False without a parent.
    bool Create(const QRect &rect, QWidget *parent, int id, std::uint32_t style,
                std::uint32_t notifyMessage);

    void SetBrowseStyle(std::uint32_t style);
    std::uint32_t GetBrowseStyle() const { return m_style; }
    void ModifyBrowseStyle(std::uint32_t remove, std::uint32_t add);
    void SetNotifyMessage(std::uint32_t message) { m_notifyMessage = message; }
    // Stored with the explorer-style flag always added.
    void SetFileDialogFlags(std::uint32_t flags);
    std::uint32_t GetFileDialogFlags() const { return m_fileFlags; }
    // Pairs of description and pattern, each part ended by '|'.
    void SetFilter(const QString &filter) { m_filter = filter; }
    // Shown and stored as the chosen path; the chosen count stays as it was.
    void SetPathName(const QString &path);
    // The typed text when the operator changed the path, else the first chosen path.
    QString GetPathName() const;

    void SetButtonText(const QString &text);
    QString GetButtonText() const { return m_caption; }
    // Copies at most size - 1 characters and a terminator; the count copied.
    int GetButtonText(char *buffer, int size) const;
    void SetDialogTitle(const QString &title) { m_dialogTitle = title; }

    bool IsReadOnlyChosen() const { return m_readOnlyChosen; }
    int GetSelectedCount() const { return m_count; }
    BrowsePosition GetStartPosition() const;
    QString GetNextPathName(BrowsePosition &position) const;
    QString GetFileName() const;
    QString GetFileTitle() const;
    QString GetFileExt() const;
    QString GetDrive() const;
    QString GetFolder() const;
    bool IsPathEdited() const;

    // Opens the chooser; BROWSE_CHOSEN or BROWSE_CANCELLED (also at once while one is open).
    int Browse();

    // Splits a path made absolute into drive, folder (without its trailing separator, the root
    // kept), name with extension, name, and extension without its dot. False when it cannot.
    static bool SplitPath(const QString &path, QString *drive, QString *folder, QString *fileName,
                          QString *title, QString *ext);

    QLineEdit *EditChild() const { return m_edit; }
    QRect ButtonRect() const { return m_buttonRect; }
    QRect ContentRect() const { return m_contentRect; }
    QRect EditRect() const { return m_editRect; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool IsButtonPressed() const { return m_pressed; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void OnBrowseButton();
    void OnEditChange(const QString &text);
    int BrowseForFolder();
    int BrowseForFile();
    void TakeChosen(const QStringList &paths, qsizetype length, bool readOnly);
    QString FirstPath() const;
    QSize ButtonContentSize() const;
    int ButtonWidth() const;
    void LayoutParts();
    void ApplyEditStyle();
    void DrawButtonFrame(QPainter &painter);
    void DrawButtonCaption(QPainter &painter, const QRect &content);
    void DrawGlyph(QPainter &painter, const QRect &content);

    std::uint32_t m_notifyMessage = 0;
    QRect m_buttonRect;
    QRect m_contentRect;
    QRect m_editRect;
    QLineEdit *m_edit;
    std::uint32_t m_style = BES_GLYPH | BES_GLYPH_ARROW;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_capturing = false;
    bool m_spacePressed = false;
    QString m_toolTipText = QStringLiteral("Browse");
    QString m_caption;
    bool m_browsing = false;
    QString m_dialogTitle;
    QString m_folderPrompt = QStringLiteral("Please select a folder from the list:");
    qsizetype m_bufferLength = 0;
    bool m_openMode = true;
    std::uint32_t m_fileFlags = 0x882202;
    std::uint32_t m_folderFlags = 1;
    bool m_readOnlyChosen = false;
    QString m_defaultExt;
    QString m_filter = QStringLiteral("All Files (*.*)|*.*||");
    // Every chosen path followed by a NUL, and one more NUL at the end.
    QString m_buffer;
    int m_count = 0;
    bool m_edited = false;
    QString m_typedText;
};
