#pragma once
// What differs between installations and must not live in the code: where
// the application server and the web site are, the password cipher key, the
// designated accounts, the support mailbox, the authority's own texts, the
// digests of the blank-form images and the installer of new versions. Read
// once at start from deployment.ini (see docs/platform.md for the keys and
// where the file is looked for).
#include "common/Endpoints.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

class DeploymentSettings {
 public:
  // Reads the file; false with a message in `error` when it is missing or a
  // value is unusable (a cipher key that is not 94 printable characters, a
  // port that is not a number from 1 to 65535).
  bool load(const QString &fileName, QString *error = nullptr);
  // The file to read: $VOKE_DEPLOYMENT when set, else deployment.ini beside
  // the program, else /etc/voke/deployment.ini; empty when none exists.
  static QString locate();

  static const DeploymentSettings &instance();
  static void setInstance(DeploymentSettings *s); // nullptr restores the loaded one; not owned
  // The one the program loaded at start.
  static DeploymentSettings &global();

  QString fileName() const { return fileName_; }
  bool isLoaded() const { return loaded_; }
  // Any value; sections and keys without regard to case.
  QString value(const QString &section, const QString &key, const QString &def = QString()) const;

  // Application server, per environment ([producao], [treinamento],
  // [desenvolvimento] override [servidor]). The internal address serves
  // users of the authority's own Windows domain.
  QString serverScheme(Ambiente a) const; // "http" unless set
  int serverPort(Ambiente a) const;       // 80 unless set
  QString serverHost(Ambiente a, bool internal) const;
  QString authorityDomain() const;
  bool isAuthorityDomain(const QString &userDomain) const;
  QUrl endpointUrl(Ambiente a, const QString &userDomain) const;

  // The web site whose files folder serves blank forms, tables and installers.
  QUrl webBaseUrl() const; // scheme://host:port
  QUrl webFileUrl(const QString &fileName) const;
  QString homePage() const;
  QString intranetHost() const;

  QString cipherKey() const;
  QStringList designatedIdentifiers() const;
  bool isDesignated(const QString &identifier) const; // exact match
  QStringList designatedWindowsUsers() const;
  QString supportMailbox() const;
  QString authorityText(const QString &key) const;         // [autoridade]
  QString blankFormDigest(const QString &imageName) const; // upper-case MD5, empty when unknown
  QString installerName() const;
  QString installerSha256() const; // lower-case hexadecimal

 private:
  QString serverValue(Ambiente a, const QString &key) const;
  static QStringList list(const QString &text);
  QString fileName_;
  bool loaded_ = false;
  QHash<QString, QString> values_; // "section/key" in lower case
};
