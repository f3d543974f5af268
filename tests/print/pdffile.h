#pragma once

#include <string>
#include <vector>

// A PDF file read back with poppler's tools: its page count, its title (the print job's name),
// the text of each page as laid out, and the number of images it shows.
struct PdfFile
{
    int pages = 0;
    std::string title;
    std::vector<std::string> pageTexts;
    int images = 0;

    std::string AllText() const;
};

PdfFile ReadPdf(const std::string &path);

// A word of a page as pdftotext -bbox places it, in points from the page's top left.
struct PdfWord
{
    std::string text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};
std::vector<PdfWord> ReadPdfWords(const std::string &path, int page);

// The y, in points from the top, of the lowest horizontal rule on the page that is drawn across
// at least `width` points, found in the page's picture (pdftoppm at 72 dots an inch); -1 when
// there is none.
double LowestRule(const std::string &path, int page, int width);
