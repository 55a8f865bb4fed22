#pragma once
// Forms of the subsystems built on top of the core, as the main window and
// its tools reach them. The core library cannot name their classes, so the
// program's entry registers each one here once its subsystem has it; a form
// not registered yet is "not yet available" to the menus.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace FormulariosDoMenu {

// A form created when chosen and freed after use: the function creates it
// with the given owner (nullptr: the application).
using Criador = std::function<QDialog *(QWidget *dono)>;
void Registra(const QString &classe, Criador cria);

// A form created at start-up: the function gives the one instance. Without
// a registration, a top-level dialog named after the instance ("fSobre" for
// TfSobre) is taken.
using Instancia = std::function<QDialog *()>;
void RegistraInstancia(const QString &classe, Instancia instancia);

// Removes a registration (tests).
void Remove(const QString &classe);
bool Disponivel(const QString &classe);
// The classes registered, in no particular order.
QStringList Registradas();

// nullptr when the class is not registered (or has no instance).
QDialog *Cria(const QString &classe, QWidget *dono);
QDialog *InstanciaDe(const QString &classe);

// The certificate form's check of the logged technician's company
// (TfManutencao.Tecnico_OK): true when known; otherwise it already told the
// user. Unset until the certificate form is registered.
extern std::function<bool()> TecnicoOK;
// The eligibility rule of an initial sealing (TfManutencao.TrataResolucao_5234_2019):
// one state registration in, true when eligible; on false it already told why.
extern std::function<bool(const QString &ie)> RegraResolucao5234;

// Names an ECF to the cessation declaration (TfMotivosBaixaECF) for as long
// as it lives: the declaration then refuses a TDM file whose header names
// another ECF. The name is withdrawn on every way out.
class EcfDaDeclaracao {
 public:
  EcfDaDeclaracao(QObject *declaracao, const QString &serie);
  ~EcfDaDeclaracao();
  EcfDaDeclaracao(const EcfDaDeclaracao &) = delete;
  EcfDaDeclaracao &operator=(const EcfDaDeclaracao &) = delete;

 private:
  QPointer<QObject> declaracao_;
};

} // namespace FormulariosDoMenu
