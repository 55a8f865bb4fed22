// The certificate form's read-only fields stay readable, disabled ones too.
#include "manutencao_fixture.h"
#include "support/Legibilidade.h"

TEST_F(ManutencaoTest, ReadOnlyFieldsKeepTheirTextReadable) {
  abre(1);
  navegador("nbInsert")->click();
  // A previous company taken from the server: its box and certificate number
  // are read-only and disabled.
  campo("FL_EMPRESA_ANTERIOR_CAPTURADA")->setAsString(QStringLiteral("S"));
  campo("NM_INTERV_EMP_ANTERIOR")->setAsString(QStringLiteral("00001-8 ASSISTEC AUTOMAÇÃO COMERCIAL LTDA"));
  campo("ID_INTERV_ATS_ANTERIOR")->setAsInteger(985);
  form->AplicaRegras(true);
  ASSERT_FALSE(combo("dbComboEmpresaAnterior")->isEnabled());
  ASSERT_FALSE(edit("ID_INTERV_ATS_ANTERIOR")->isEnabled());
  for (int aba = 0; aba < form->PageControl1->count(); ++aba) {
    SCOPED_TRACE(aba);
    form->PageControl1->setCurrentIndex(aba);
    QApplication::processEvents();
    EXPECT_EQ(CamposIlegiveis(form), QStringList());
  }
}
