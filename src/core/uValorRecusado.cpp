#include "core/uValorRecusado.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/widgets/DataBinder.h"
#include "platform/ui/Dialogs.h"

#include <memory>

QString TextoDoValorRecusado(const Field &campo) {
  const FieldType t = campo.DataType();
  if (t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Timestamp)
    return QStringLiteral("Campo ") + campo.DisplayName() + QStringLiteral(" não corresponde uma data válida!");
  return QStringLiteral("Valor inválido para o campo ") + campo.DisplayName() + u'!';
}

void MostraValoresRecusados(DataBinder *binder) {
  QObject::connect(binder, &DataBinder::valueRefused, binder, [binder](const QString &nome, const QString &) {
    ClientDataSet *ds = binder->dataSet();
    if (Field *f = ds && ds->Active() ? ds->FindField(nome) : nullptr)
      Dialogs::instance().ShowMessage(TextoDoValorRecusado(*f));
  });
}

void MostraErrosDaDigitacao(DataBinder *binder) {
  MostraValoresRecusados(binder);
  // The binder says a refusal twice, the field's own text (English) right
  // after the field's name: that second one is already told.
  auto dito = std::make_shared<bool>(false);
  QObject::connect(binder, &DataBinder::valueRefused, binder, [dito](const QString &, const QString &) { *dito = true; });
  QObject::connect(binder, &DataBinder::error, binder, [dito](const QString &m) {
    if (*dito) {
      *dito = false;
      return;
    }
    Dialogs::instance().ShowMessage(m);
  });
}
