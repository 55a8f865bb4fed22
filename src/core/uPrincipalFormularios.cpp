#include "core/uPrincipalFormularios.h"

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
  return it != registros().constEnd() && (it->cria || (it->instancia && it->instancia()));
}

QDialog *Cria(const QString &classe, QWidget *dono) {
  const auto it = registros().constFind(classe);
  return it != registros().constEnd() && it->cria ? it->cria(dono) : nullptr;
}

QDialog *InstanciaDe(const QString &classe) {
  const auto it = registros().constFind(classe);
  return it != registros().constEnd() && it->instancia ? it->instancia() : nullptr;
}

} // namespace FormulariosDoMenu
