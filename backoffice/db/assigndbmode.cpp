#include "backoffice/db/assigndbmode.h"

#include "backoffice/db/backofficedb.h"
#include "engine/options.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"
#include "options/optiontable.h"


bool OpenBackOfficeFile(CBackOfficeDb &db, const std::string &path)
{
    if (db.Open(path))
        return true;
    ShowMessageBox("Unable to Open Database");
    return false;
}

bool ChooseBackOfficeFile(CBackOfficeDb &db, const std::string &path)
{
    Option::BackOfficeDbPath.Set(path);
    return !path.empty() && OpenBackOfficeFile(db, path);
}

std::vector<std::string> ListEventMotos(CBackOfficeDb &db)
{
    std::vector<std::string> entries;
    std::string description, classId;
    std::int32_t moto = kNoMoto;
    if (!db.GetNextEventClass(description, classId, moto, true))
        return entries;
    // The moto of the entry being built; none before the first row, so that no moto number
    // read can be taken for it and no entry starts with a comma.
    bool building = false;
    std::int32_t current = 0;
    while (db.GetNextEventClass(description, classId, moto, false)) {
        if (moto == kNoMoto) {
            entries.push_back(description);
            building = false;
        } else if (building && moto == current) {
            entries.back() += "," + description;
        } else {
            entries.push_back(FormatC("%i,%s", static_cast<int>(moto), description.c_str()));
            building = true;
            current = moto;
        }
    }
    return entries;
}
