#pragma once

class QLineEdit;

// The edit turns letters into capitals as they are typed, so that names of lists and events
// reach their files and the upload server in one case.
void MakeUpperCaseEdit(QLineEdit *edit);
