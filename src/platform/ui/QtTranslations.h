#pragma once
// Qt's own windows (file dialogs, the print preview, standard buttons) in
// the program's language.
class QCoreApplication;
class QTranslator;

// Loads Qt's Brazilian Portuguese catalogue (falling back to the Portuguese
// one) from Qt's translations folder and installs it on the application,
// which owns it. Null when neither is there: Qt's windows stay in English.
QTranslator *installQtTranslations(QCoreApplication *app);
