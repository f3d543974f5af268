/*
 * Turns errno values into the operator's texts and shows them in message boxes. Loading and saving
 * each pick out the errors that get a text of their own and leave the rest to FileErrorText.
 */
#include "platform/fileerrors.h"

#include "platform/messagebox.h"

#include <cerrno>

std::string FileErrorText(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return "The file could not be located.";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return "All or part of the path is invalid.";
    case EMFILE:
    case ENFILE:
        return "The permitted number of open files was exceeded.";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return "The file could not be accessed.";
    case EBADF:
        return "There was an attempt to use an invalid file handle.";
    case ESPIPE:
    case EOVERFLOW:
        return "There was an error trying to set the file pointer.";
    case EIO:
    case ENXIO:
    case ENODEV:
        return "There was a hardware error.";
    case ETXTBSY:
    case EBUSY:
    // What a non-blocking lock attempt gives when another holder has the file.
    case EWOULDBLOCK:
        return "Sharing Violation.";
    case ENOSPC:
    case EDQUOT:
    case EEXIST:
    case EFBIG:
        return "File Open Error.";
    default:
        return "An unspecified error occurred.";
    }
}

void ShowTextLoadError(int errorNumber)
{
    // Only EIO counts as a failure while reading; ENOENT, for example, shows the text for a file
    // that could not be located.
    ShowMessageBox(errorNumber == EIO ? "Unable to load grid data" : FileErrorText(errorNumber),
                   "Tavrick", MB_OK, MB_ICONERROR);
}

std::string TextSaveErrorText(int errorNumber)
{
    // These are tested before FileErrorText is asked, which would call a full disk (ENOSPC) a
    // "File Open Error."
    const bool writeFailure = errorNumber == ENOSPC || errorNumber == EDQUOT ||
                              errorNumber == EFBIG || errorNumber == EIO;
    return writeFailure ? "Unable to save grid list" : FileErrorText(errorNumber);
}

void ShowTextSaveError(int errorNumber)
{
    ShowMessageBox(TextSaveErrorText(errorNumber), "Tavrick", MB_OK, MB_ICONERROR);
}
