#include "platform/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}
} // namespace

TEST(IniFile, WritesPlainLinesAndReadsBackWithoutRegardToCase) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("CONFIG.INI"));
  {
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("PARAMETROS"), QStringLiteral("PosPerfil"), -1), -1);
    EXPECT_FALSE(QFile::exists(path)); // created by the first write only
    ini.WriteInteger(QStringLiteral("PARAMETROS"), QStringLiteral("PosPerfil"), 3);
    ini.WriteString(QStringLiteral("PARAMETROS"), QStringLiteral("Identificador"), QStringLiteral("11144477735"));
    ini.WriteString(QStringLiteral("Notas"), QStringLiteral("Observação"), QStringLiteral("Ação 50% ok"));
    ini.WriteBool(QStringLiteral("Notas"), QStringLiteral("Ativo"), true);
    ini.WriteDateTime(QStringLiteral("Notas"), QStringLiteral("Quando"),
                      QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0)));
    ini.WriteInteger(QStringLiteral("parametros"), QStringLiteral("POSPERFIL"), 4); // same key, other case
  }
  EXPECT_EQ(readAll(path), QStringLiteral("[PARAMETROS]\nPosPerfil=4\nIdentificador=11144477735\n"
                                          "[Notas]\nObservação=Ação 50% ok\nAtivo=1\nQuando=14/03/2025 10:15:00\n")
                               .toUtf8());
  IniFile again(path);
  EXPECT_EQ(again.ReadString(QStringLiteral("notas"), QStringLiteral("observação")), QStringLiteral("Ação 50% ok"));
  EXPECT_EQ(again.ReadInteger(QStringLiteral("Parametros"), QStringLiteral("posperfil")), 4);
  EXPECT_TRUE(again.ReadBool(QStringLiteral("NOTAS"), QStringLiteral("ativo")));
  EXPECT_EQ(again.ReadDateTime(QStringLiteral("Notas"), QStringLiteral("Quando")),
            QDateTime(QDate(2025, 3, 14), QTime(10, 15, 0)));
  EXPECT_EQ(again.ReadSection(QStringLiteral("notas")),
            (QStringList{QStringLiteral("Observação"), QStringLiteral("Ativo"), QStringLiteral("Quando")}));
}

TEST(IniFile, KeepsCommentsOrderAndForeignLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("CONFIG.INI"));
  writeAll(path, "; feito à mão\r\n[A]\r\nx = 1 \r\n\r\n[B]\r\ny=2\r\n");
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("X")), QStringLiteral("1"));
  ini.WriteString(QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("3"));
  ini.DeleteKey(QStringLiteral("b"), QStringLiteral("Y"));
  EXPECT_EQ(readAll(path), QByteArray("; feito à mão\n[A]\nx=1\nz=3\n\n[B]\n"));
}

TEST(IniFile, TypedReadsFallBackOnBadValues) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("c.ini"));
  writeAll(path, "[S]\nn=abc\nb=talvez\nd=31/02/2025\nz=0\nl=a=b\n");
  IniFile ini(path);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("n"), 7), 7);
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("b"), true));
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("z"), true));
  EXPECT_FALSE(ini.ReadDateTime(QStringLiteral("S"), QStringLiteral("d")).isValid());
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("l")), QStringLiteral("a=b"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("missing"), QStringLiteral("def")),
            QStringLiteral("def"));
}

// A file written by an old editor in the Windows code page keeps its accents.
TEST(IniFile, ReadsLatin1File) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("c.ini"));
  writeAll(path, "[S]\nObserva\xe7\xe3o=a\xe7\xe3o\n");
  IniFile ini(path);
  EXPECT_EQ(ini.ReadString(QStringLiteral("s"), QStringLiteral("OBSERVAÇÃO")), QStringLiteral("ação"));
}

// A write that cannot finish leaves the old file as it was and says so.
TEST(IniFile, FailedWriteLeavesTheOldFileWhole) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root ignores folder permissions";
  QTemporaryDir dir;
  const QString sub = dir.filePath(QStringLiteral("ro"));
  QDir().mkpath(sub);
  const QString path = sub + QStringLiteral("/CONFIG.INI");
  writeAll(path, "[PARAMETROS]\nPosPerfil=1\n");
  IniFile ini(path);
  chmod(sub.toLocal8Bit().constData(), 0555); // no temporary file can be made beside it
  EXPECT_THROW(ini.WriteInteger(QStringLiteral("PARAMETROS"), QStringLiteral("PosPerfil"), 2), IniFileError);
  chmod(sub.toLocal8Bit().constData(), 0755);
  EXPECT_EQ(readAll(path), QByteArray("[PARAMETROS]\nPosPerfil=1\n"));
  EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList{QStringLiteral("CONFIG.INI")});
}

// A file that exists but cannot be read is not overwritten by a write.
TEST(IniFile, UnreadableFileIsNotReplaced) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads any file";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("CONFIG.INI"));
  writeAll(path, "[PARAMETROS]\nPosPerfil=1\nIdentificador=x\n");
  chmod(path.toLocal8Bit().constData(), 0200);
  IniFile ini(path);
  EXPECT_THROW(ini.WriteInteger(QStringLiteral("PARAMETROS"), QStringLiteral("PosPerfil"), 2), IniFileError);
  chmod(path.toLocal8Bit().constData(), 0644);
  EXPECT_EQ(readAll(path), QByteArray("[PARAMETROS]\nPosPerfil=1\nIdentificador=x\n"));
}

// A value cannot smuggle in another line or section.
TEST(IniFile, LineBreaksInAValueStayInTheValue) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("c.ini"));
  IniFile ini(path);
  ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\n[X]\r\nb=1"));
  IniFile again(path);
  EXPECT_FALSE(again.SectionExists(QStringLiteral("X")));
  EXPECT_EQ(again.ReadSection(QStringLiteral("S")), QStringList{QStringLiteral("k")});
}

// Each write makes a new file and renames it over the old one: a reader (or
// a crash) never sees the old file half overwritten. A second name for the
// old file keeps the old content whole.
TEST(IniFile, WriteReplacesTheFileInsteadOfOverwritingIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("CONFIG.INI"));
  const QString oldName = dir.filePath(QStringLiteral("old.ini"));
  writeAll(path, "[PARAMETROS]\nPosPerfil=1\n");
  ASSERT_EQ(link(path.toLocal8Bit().constData(), oldName.toLocal8Bit().constData()), 0);
  IniFile ini(path);
  ini.WriteInteger(QStringLiteral("PARAMETROS"), QStringLiteral("PosPerfil"), 2);
  EXPECT_EQ(readAll(oldName), QByteArray("[PARAMETROS]\nPosPerfil=1\n"));
  EXPECT_EQ(readAll(path), QByteArray("[PARAMETROS]\nPosPerfil=2\n"));
}
