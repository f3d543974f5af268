/*
 * Derives file names: stems cut at the first dot, and names kept distinct within one export by a
 * set of lower-case copies.
 */
#include "reports/exportnames.h"

#include "platform/files.h"

#include <cctype>

std::string ResultsStem(const std::string &resultsName)
{
    return resultsName.substr(0, resultsName.find('.'));
}

std::string BaseNameOf(const std::string &path)
{
    const std::string name = PathFileName(path);
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

namespace {

std::string Lower(std::string text)
{
    // The cast through unsigned char matters because tolower is undefined for negative values
    // other than EOF.
    for (char &character : text)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return text;
}

} // namespace

std::string ExportFileNames::Take(const std::string &name, const std::string &alternative)
{
    const auto free = [this](const std::string &candidate) {
        return m_taken.count(Lower(candidate)) == 0;
    };
    std::string chosen = name;
    if (!free(chosen) && !alternative.empty())
        chosen = alternative;
    const std::size_t dot = chosen.rfind('.');
    const std::string stem = chosen.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : chosen.substr(dot);
    // Each try is built from the stem, not from the previous try: with 12.csv and 12 (2).csv
    // taken, 12.csv becomes 12 (3).csv.
    for (int copy = 2; !free(chosen); ++copy)
        chosen = stem + " (" + std::to_string(copy) + ")" + extension;
    m_taken.insert(Lower(chosen));
    return chosen;
}
