#pragma once
// In-memory client dataset, the program's one way to hold rows: fetched from
// the application server through a provider, or created locally from field
// definitions (pending certificates). Names follow the program's own usage
// (Open, FieldByName, ApplyUpdates...), so form code reads like its rules.
#include "common/Soap.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

class ServerConnection;
class ClientDataSet;
class QIODevice;

// A silent exception: a handler that "aborts" ends the operation without any
// message (Delphi's Abort). Catch it where an operation is started by the user.
class EAbort : public std::exception {
 public:
  const char *what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

// Any dataset error (required field missing, not in edit state, bad filter,
// unknown field, corrupt file...). Its message is what the error translation
// receives, so texts the translation recognises ("Field value required.",
// "Field 'X' must have a value") keep their English wording.
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString &message() const { return message_; }

 private:
  QString message_;
};

enum class DataSetState { Inactive, Browse, Edit, Insert };

class Field {
 public:
  Field(ClientDataSet *ds, int index, const FieldDef &def);

  const QString &FieldName() const { return def_.name; }
  FieldType DataType() const { return def_.type; }
  int Size() const { return def_.size; }
  int Precision() const { return def_.precision; }
  int Scale() const { return def_.scale; }
  int Index() const { return index_; }
  ClientDataSet *DataSet() const { return ds_; }
  const FieldDef &Def() const { return def_; }

  bool Required = false;
  bool Visible = true;
  bool ReadOnly = false;
  QString DisplayLabel;  // empty: FieldName
  QString EditMask;      // "!00000-0;0;_"
  QString DisplayFormat; // "#,##0.00", "dd/mm/yyyy"
  int DisplayWidth = 0;
  QString DisplayName() const { return DisplayLabel.isEmpty() ? def_.name : DisplayLabel; }

  // Values of the current record. Setters need edit or insert state.
  QVariant Value() const;
  void setValue(const QVariant &v);
  bool IsNull() const;
  void Clear();
  QString AsString() const; // program formats: "1234,5", "dd/MM/yyyy hh:mm:ss"
  void setAsString(const QString &s);
  // True when setAsString would take the text (a date that exists, a number).
  bool Accepts(const QString &s) const;
  qint64 AsInteger() const;
  void setAsInteger(qint64 v);
  double AsFloat() const;
  void setAsFloat(double v);
  QDateTime AsDateTime() const;
  void setAsDateTime(const QDateTime &v);
  bool AsBoolean() const;
  void setAsBoolean(bool v);
  QByteArray AsBytes() const;
  QString DisplayText() const; // DisplayFormat / EditMask applied, for grids and labels
  // The text of any value of this field: AsString's form, or DisplayText's
  // when display is true (grids format rows other than the current one).
  QString TextOf(const QVariant &v, bool display) const;
  bool IsTextField() const;
  bool IsNumericField() const;
  bool IsDateTimeField() const; // date, time, datetime, timestamp
  // Field change notification (Delphi OnChange / OnValidate).
  std::function<void(Field &)> OnChange;
  std::function<void(Field &)> OnValidate;

 private:
  bool ValueOfText(const QString &s, QVariant *v, QString *erro) const;

  ClientDataSet *ds_;
  int index_;
  FieldDef def_;
};

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = int; // LocateOption flags OR-ed

enum class IndexOption { Descending = 1, CaseInsensitive = 2, Unique = 4, Primary = 8 };

struct IndexDef {
  QString name;
  QString fields;     // "A;B"
  int options = 0;    // IndexOption flags
  QString descFields; // fields sorted descending, "A;B"
  QString caseInsFields;
};

enum class UpdateKind { Modify, Insert, Delete };
enum class ReconcileAction { Skip, Abort, Merge, Correct, Cancel, Refresh };
enum class DataAction { Fail, Abort, Retry };

using Bookmark = qint64; // identifies a record while the dataset stays open

class ClientDataSet : public QObject {
  Q_OBJECT
 public:
  explicit ClientDataSet(QObject *parent = nullptr, const QString &name = QString());
  ~ClientDataSet() override;

  // --- remote source -----------------------------------------------------
  void setRemoteServer(ServerConnection *c) { remote_ = c; }
  ServerConnection *RemoteServer() const { return remote_; }
  QString ProviderName;
  QString CommandText;
  // Bound parameters (":NAME" in CommandText).
  void setParam(const QString &name, FieldType type, const QVariant &value);
  QVector<Param> &Params() { return params_; }
  void clearParams() { params_.clear(); }

  // --- open / close / execute ----------------------------------------------
  void Open();  // BeforeOpen, fetch (or local structure), AfterOpen, AfterScroll
  void Close(); // BeforeClose, drop rows and fields (not field definitions), AfterClose
  bool Active() const;
  void setActive(bool on) { on ? Open() : Close(); }
  qint64 Execute(); // runs CommandText as a statement; rows affected
  void Refresh();   // re-fetch keeping the position by record number

  bool ReadOnly = false;
  DataSetState State() const;

  // --- editing -------------------------------------------------------------
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel(); // BeforeCancel, drop the edit, AfterCancel; AfterScroll when an insert was dropped
  void Delete();
  // Ends a pending edit before the record is left: posts it, or cancels it
  // when nothing was changed. With PostOnLeave false a record that differs
  // from the stored one is kept as typed instead and the operation that
  // would have left it stops here (EAbort).
  void CheckBrowseMode();
  // Whether leaving the record (a row change, a search, a sort, a filter, a
  // refresh, a new record) posts a pending edit. A register whose records
  // are written only by its own save sets it false: what was typed is never
  // shown as stored by a local post, and only Post or Cancel end the edit.
  bool PostOnLeave = true;
  // True when the record cannot be left now: PostOnLeave is false and the
  // pending edit differs from the stored record (a new record always does).
  bool KeepsEdit() const;
  // While the record is updated (updatingRecord): a data-aware control could
  // not write what the user typed (a date that does not exist) and has said
  // so. The post stops with EAbort instead of keeping the value before.
  void RefuseUpdate();

  // --- cursor --------------------------------------------------------------
  void First();
  void Next();
  void Prior();
  void Last();
  int MoveBy(int distance);
  bool Eof() const;
  bool Bof() const;
  int RecNo() const; // 1-based in the current view; 0 when empty
  void setRecNo(int n);
  int RecordCount() const; // records in the current (filtered, sorted) view
  bool IsEmpty() const { return RecordCount() == 0; }
  Bookmark GetBookmark() const;
  void GotoBookmark(Bookmark b);
  bool BookmarkValid(Bookmark b) const;
  bool Locate(const QString &keyFields, const QVariantList &values, LocateOptions options = 0);
  QVariant Lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields);
  // Nearest-key search on the active index (IndexName / IndexFieldNames).
  void FindNearest(const QVariantList &values);
  bool FindKey(const QVariantList &values);

  // --- fields --------------------------------------------------------------
  QVector<FieldDef> &FieldDefs() { return fieldDefs_; }
  const QVector<Field *> &Fields() const { return fields_; }
  // Changes whenever the fields are made anew or dropped: new Field objects
  // may reuse the addresses of the ones they replace.
  quint64 FieldsStamp() const { return fieldsStamp_; }
  int FieldCount() const { return int(fields_.size()); }
  Field *FieldByName(const QString &name) const; // throws EDatabaseError "Field 'X' not found"
  Field *FindField(const QString &name) const;   // nullptr when absent
  Field *operator[](const QString &name) const { return FieldByName(name); }
  QStringList FieldNames() const;
  // Local datasets: fields from FieldDefs, no rows, active.
  void CreateDataSet();
  void EmptyDataSet();

  // --- indexes and sorting -------------------------------------------------
  QVector<IndexDef> &IndexDefs() { return indexDefs_; }
  void AddIndex(const QString &name, const QString &fields, int options = 0, const QString &descFields = QString(),
                const QString &caseInsFields = QString());
  void DeleteIndex(const QString &name);
  QString IndexName() const { return indexName_; }
  void setIndexName(const QString &name);
  QString IndexFieldNames() const { return indexFieldNames_; }
  void setIndexFieldNames(const QString &fields); // "A;B"

  // --- client filter -------------------------------------------------------
  QString Filter() const { return filter_; }
  void setFilter(const QString &text); // throws EDatabaseError on a bad expression
  bool Filtered() const { return filtered_; }
  void setFiltered(bool on);
  bool FilterCaseInsensitive = false;
  bool FilterNoPartialCompare = false;
  std::function<bool(ClientDataSet &)> OnFilterRecord;

  // --- change log ----------------------------------------------------------
  int ChangeCount() const;
  // Sends the delta through AS_ApplyUpdates; returns the number of errors.
  // Rows that fail go through OnReconcileError and stay in the change log.
  int ApplyUpdates(int maxErrors);
  void CancelUpdates();
  void MergeChangeLog();
  bool LogChanges = true;
  QString UpdateTableName; // table for ApplyUpdates; derived from CommandText when empty

  // --- other ---------------------------------------------------------------
  // Shares the source's rows (a clone sees the same data, has its own cursor,
  // filter and index).
  void CloneCursor(ClientDataSet *source, bool reset = false, bool keepSettings = false);
  void SaveToFile(const QString &path) const; // binary format of docs/localfile.md
  void LoadFromFile(const QString &path);
  void LoadFromStream(QIODevice *device);
  void SaveToStream(QIODevice *device) const;
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const;
  // All rows as a data packet (current view order), e.g. for exports.
  DataPacket ToPacket() const;
  void LoadFromPacket(const DataPacket &p); // replaces structure and rows, active
  void LoadFromPacket(DataPacket &&p);      // the same, taking the packet's rows over

  // Raw access for models and exports: value of a field in view row r (0-based).
  QVariant ValueAt(int viewRow, int fieldIndex) const;
  // While inserting: the view row before which the new record shows in a
  // grid (RecordCount() when appended); -1 otherwise.
  int InsertPosition() const;
  bool Modified() const; // the edit buffer changed since Edit/Insert
  // Inserting, or editing with a value that is not the record's as it was
  // when the edit began: what a cancel would lose.
  bool DiffersFromRecord() const;
  QString Name() const { return objectName(); }

  // --- events --------------------------------------------------------------
  using Event = std::function<void(ClientDataSet &)>;
  Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  Event BeforeInsert, AfterInsert, OnNewRecord, BeforeEdit, AfterEdit;
  Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
  Event BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  std::function<void(ClientDataSet &, EDatabaseError &, DataAction &)> OnPostError;
  std::function<void(ClientDataSet &, const QString &message, UpdateKind, ReconcileAction &)> OnReconcileError;

 signals:
  // For grids and data-aware controls.
  void stateChanged();
  void recordChanged(int fieldIndex); // -1: whole record
  void dataSetChanged();              // rows added/removed/reordered, open, close, filter
  void scrolled();
  // Emitted by Post (and CheckBrowseMode) before anything else, so
  // data-aware edits write back the text the user is still typing. One that
  // cannot be written calls RefuseUpdate, and the post stops (EAbort).
  void updatingRecord();

 private:
  friend class Field;
  friend class LocalFile;
  struct Impl;
  std::unique_ptr<Impl> d;
  ServerConnection *remote_ = nullptr;
  QVector<Param> params_;
  QVector<FieldDef> fieldDefs_;
  QVector<Field *> fields_;
  quint64 fieldsStamp_ = 0;
  QVector<IndexDef> indexDefs_;
  QString indexName_;
  QString indexFieldNames_;
  QString filter_;
  bool filtered_ = false;
};
