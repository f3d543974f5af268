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
