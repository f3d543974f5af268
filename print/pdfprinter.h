#pragma once

#include <string>

class QPrinter;

// Sets the printer up to print to a PDF file as a letter-size laser printer would print: 8.5
// by 11 inches with a quarter-inch unprintable margin, at 600 dots per inch.
void SetUpPdfPrinter(QPrinter &printer, const std::string &path);
