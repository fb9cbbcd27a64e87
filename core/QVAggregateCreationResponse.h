#pragma once

#include <memory>

class QVAggregate;

// Whoever asks the collection registry for a collection; answered on the main thread.
class QVAggregateCreationResponse {
public:
    virtual ~QVAggregateCreationResponse() = default;
    virtual void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) = 0;
};
