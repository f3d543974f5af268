/*
 * Runs poppler's command-line tools as child processes and turns what they print or draw into
 * values that tests can compare. ReadPdf, ReadPdfWords and LowestRule each start their own
 * processes through Run and share no state, so they can be called in any order. A tool that gives
 * nothing leaves the defaults: no pages, no words, or -1 for the rule.
 */
#include "tests/print/pdffile.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace {

std::string Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot be started or runs beyond 30 seconds yields an empty string, the same as
    // one that prints nothing.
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
    // stoi skips the blanks after the colon and stops at the line's end: "Pages:   3" gives 3.
    if (pages != std::string::npos)
        pdf.pages = std::stoi(info.substr(pages + 6));
    if (const auto title = info.find("Title:"); title != std::string::npos) {
        const auto start = info.find_first_not_of(' ', title + 6);
        pdf.title = info.substr(start, info.find('\n', start) - start);
    }
    // pdftotext ends every page with a form feed.
    const std::string text = Run("pdftotext", {"-layout", file, "-"});
    std::size_t start = 0;
    // The text "a\fb\f" gives the pages "a" and "b"; what follows the last feed is no page.
    for (std::size_t feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pdf.pageTexts.push_back(text.substr(start, feed - start));
    // The listing has two heading lines, then one line per image.
    const std::string list = Run("pdfimages", {"-list", file});
    int lines = 0;
    for (char c : list)
        lines += c == '\n';
    pdf.images = lines > 2 ? lines - 2 : 0;
    return pdf;
}

std::vector<PdfWord> ReadPdfWords(const std::string &path, int page)
{
    const QString number = QString::number(page);
    const QString xhtml = QString::fromStdString(
        Run("pdftotext", {"-bbox", "-f", number, "-l", number, QString::fromStdString(path), "-"}));
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    for (auto match = word.globalMatch(xhtml); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        words.push_back({m.captured(5).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

double LowestRule(const std::string &path, int page, int width)
{
    QTemporaryDir dir;
    const QString number = QString::number(page);
    const QString picture = dir.filePath(QStringLiteral("page"));
    // At 72 dots an inch one pixel is one point, so a row's number is the y to return. With
    // -singlefile the name gets no page number, just the .pgm that is loaded next.
    Run("pdftoppm", {"-r", "72", "-gray", "-singlefile", "-f", number, "-l", number,
                     QString::fromStdString(path), picture});
    const QImage image(picture + QStringLiteral(".pgm"));
    // A rule is a row with a long run of dark pixels; text never makes one.
    for (int y = image.height() - 1; y >= 0; --y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            // A light pixel starts the run anew, so only unbroken dark pixels count; going from
            // the bottom row up, the first hit is the lowest rule.
            run = qGray(image.pixel(x, y)) < 128 ? run + 1 : 0;
            if (run >= width)
                return y;
        }
    }
    return -1;
}
