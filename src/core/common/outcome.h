#pragma once
// What an operation that can fail or be refused reports back: whether it did
// its work, found nothing to do, was refused (a rule or a right said no) or
// failed (the database or a file did), and the text to show the operator
// (empty when there is nothing to tell).

#include <QString>

class [[nodiscard]] Outcome {
public:
    enum class Kind { Ok, NothingToDo, Refused, Failed };

    Outcome() = default;
    static Outcome ok(QString message = {}) { return {Kind::Ok, std::move(message)}; }
    static Outcome nothingToDo(QString message = {}) { return {Kind::NothingToDo, std::move(message)}; }
    static Outcome refused(QString message) { return {Kind::Refused, std::move(message)}; }
    static Outcome failed(QString message) { return {Kind::Failed, std::move(message)}; }
    // Ok for an empty reason, else failed with it: for steps that report a reason as text.
    static Outcome failedUnlessEmpty(QString reason)
    {
        return reason.isEmpty() ? ok() : failed(std::move(reason));
    }

    Kind kind() const { return kind_; }
    bool isOk() const { return kind_ == Kind::Ok; }
    // Refused or failed: the operator is told, the work did not happen.
    bool isFailure() const { return kind_ == Kind::Refused || kind_ == Kind::Failed; }
    const QString& message() const { return message_; }

private:
    Outcome(Kind kind, QString message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_ = Kind::Ok;
    QString message_;
};
