/*
 * Reads a PDF by running poppler's command-line tools on it and parsing what they print. ReadPdf
 * calls three of them in turn, and a field whose tool gave no output keeps its empty or zero
 * value.
 */
#include "tests/reportsprint/pdffile.h"

#include <QProcess>
#include <QStringList>

namespace {

// Gives an empty string when the program cannot start or runs beyond 30 seconds; the exit status
// is not looked at.
std::string Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return process.readAllStandardOutput().toStdString();
}

} // namespace

std::string PdfFile::AllText() const
{
    std::string all;
    for (const std::string &text : pageTexts)
        all += text + "\f";
    return all;
}

PdfFile ReadPdf(const std::string &path)
{
    PdfFile pdf;
    const QString file = QString::fromStdString(path);
    const std::string info = Run("pdfinfo", {file});
    const auto pages = info.find("Pages:");
    if (pages != std::string::npos)
        pdf.pages = std::stoi(info.substr(pages + 6));
    if (const auto title = info.find("Title:"); title != std::string::npos) {
        // A blank title makes start land on the line's own newline, so the length is 0 and the
        // title empty.
        const auto start = info.find_first_not_of(' ', title + 6);
        pdf.title = info.substr(start, info.find('\n', start) - start);
    }
    // pdftotext ends every page with a form feed.
    const std::string text = Run("pdftotext", {"-layout", file, "-"});
    std::size_t start = 0;
    // "a\fb\f" gives the pages "a" and "b"; text after the last feed is dropped.
    for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pdf.pageTexts.push_back(text.substr(start, feed - start));
    // The listing has two heading lines, then one line per image.
    const std::string list = Run("pdfimages", {"-list", file});
    int lines = 0;
    for (char c : list)
        lines += c == '\n';
    // Five lines mean three images; no output at all gives 0, not -2.
    pdf.images = lines > 2 ? lines - 2 : 0;
    return pdf;
}
