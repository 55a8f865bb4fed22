#include "core/uPrincipalFormularios.h"

#include <QApplication>
#include <QDialog>
#include <QHash>

namespace FormulariosDoMenu {
namespace {
struct Registro {
  Criador cria;
  Instancia instancia;
};
QHash<QString, Registro> &registros() {
  static QHash<QString, Registro> r;
  return r;
}

// A form made at start-up is a top-level dialog named after its instance
// ("fSobre" for TfSobre); the placeholders of forms not written yet are not
// dialogs.
QDialog *PeloNomeDaInstancia(const QString &classe) {
  if (!classe.startsWith(QStringLiteral("Tf")))
    return nullptr;
  const QString instancia = u'f' + classe.mid(2);
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == instancia)
      if (auto *d = qobject_cast<QDialog *>(w))
        return d;
  return nullptr;
}
} // namespace

std::function<bool()> TecnicoOK;
std::function<bool(const QString &)> RegraResolucao5234;

void Registra(const QString &classe, Criador cria) { registros()[classe] = Registro{std::move(cria), {}}; }

void RegistraInstancia(const QString &classe, Instancia instancia) {
  registros()[classe] = Registro{{}, std::move(instancia)};
}

void Remove(const QString &classe) { registros().remove(classe); }

bool Disponivel(const QString &classe) {
  const auto it = registros().constFind(classe);
  if (it != registros().constEnd() && (it->cria || (it->instancia && it->instancia())))
    return true;
  return PeloNomeDaInstancia(classe) != nullptr;
}

QStringList Registradas() { return registros().keys(); }

QDialog *Cria(const QString &classe, QWidget *dono) {
  const auto it = registros().constFind(classe);
  return it != registros().constEnd() && it->cria ? it->cria(dono) : nullptr;
}

QDialog *InstanciaDe(const QString &classe) {
  const auto it = registros().constFind(classe);
  if (it != registros().constEnd() && it->instancia)
    return it->instancia();
  return PeloNomeDaInstancia(classe);
}

EcfDaDeclaracao::EcfDaDeclaracao(QObject *declaracao, const QString &serie) : declaracao_(declaracao) {
  if (declaracao_)
    declaracao_->setProperty("SerieDoECF", serie.trimmed());
}

EcfDaDeclaracao::~EcfDaDeclaracao() {
  if (declaracao_)
    declaracao_->setProperty("SerieDoECF", QString());
}

} // namespace FormulariosDoMenu
