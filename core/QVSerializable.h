#pragma once

class QVSaveDataConversion;

// A model object that keeps itself in a saved file. It writes its fields through the adapter (opening its
// elements by name and writing attributes with the node type that routes them), and reads them back with the
// adapter's cursor standing on its element. A subclass writes and reads its parent class's part before its
// own.
class QVSerializable {
public:
    virtual ~QVSerializable() = default;

    virtual void serializeWithObject(QVSaveDataConversion& adapter) = 0;
    virtual void deserializeWithObject(QVSaveDataConversion& adapter) = 0;

protected:
    QVSerializable() = default;
    QVSerializable(const QVSerializable&) = default;
    QVSerializable& operator=(const QVSerializable&) = default;
};
