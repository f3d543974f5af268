#pragma once

#include <string>
#include <vector>

// The "UploadXML" folder of the data root, where the results XML files wait for the upload:
// the chooser lists it, the conversion fills it and the upload reads it. Its files are found
// without regard to letter case; a row of the chooser is a file's name in capitals without its
// extension, and the file uploaded for the row is the row followed by ".XML".

inline constexpr const char *kUploadFolder = "UploadXML";
inline constexpr const char *kUploadExtension = ".XML";

// The folder under the data root, under the name it has on disk.
std::string UploadXmlFolder();
// The chooser's search pattern: the folder followed by "/*.xml".
std::string UploadXmlPattern();

// The rows for the files of a pattern "FOLDER/*.EXT": one per name without the extension, in
// capitals and in text order; names that differ only in letter case give one row, and a name
// that is the extension alone gives none (no file is uploaded under an empty name). Nothing
// when the pattern is not of that form or the folder cannot be read.
std::vector<std::string> ListUploadFiles(const std::string &pattern);

// The file of the folder that a chosen name ("RACE1.XML") stands for, as it is named on disk.
std::string UploadFilePath(const std::string &name);

// Deletes the file of every row, in order; a deletion that fails shows the file error text of
// its cause and the next row is handled all the same. The count deleted.
int DeleteUploadFiles(const std::vector<std::string> &rows);

// "Clear Upload Directory": every ".xml" file of the folder (the extension in any letter
// case) is removed, one after the other, without a question; other files and sub-folders
// stay. A file that cannot be removed ends the clearing, the files after it staying: 0 when
// every file went, else the errno value of the failure. A missing or empty folder is no
// failure.
int ClearUploadFolder(const std::string &folder);
