#pragma once

#include "tests/support/modaldriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>

#include <string>

// Answers the next print dialog as the operator of a desk without a printer does: "Print to
// File (PDF)" chosen in the list of printers, the file named, and Print. A dialog that offers
// no such choice is cancelled, as he would have to.
class PrintDialogAnswer
{
public:
    explicit PrintDialogAnswer(std::string path)
        : m_path(std::move(path)), m_answer([this](QPrintDialog &dialog) { Answer(dialog); })
    {
    }

    bool Shown() const { return m_answer.Answered(); }
    bool OfferedAFile() const { return m_offered; }

private:
    void Answer(QPrintDialog &dialog)
    {
        auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
        const int choice = printers ? printers->findText(QStringLiteral("Print to File (PDF)")) : -1;
        m_offered = choice >= 0 && file != nullptr;
        if (!m_offered) {
            dialog.reject();
            return;
        }
        printers->setCurrentIndex(choice);
        file->setText(QString::fromStdString(m_path));
        dialog.accept();
    }

    std::string m_path;
    bool m_offered = false;
    ModalAnswer<QPrintDialog> m_answer;
};
