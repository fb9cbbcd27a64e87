#pragma once

// What a worker calls on the object that runs a request. progressOfTheRequest is read from other threads
// (the pool's rebalancing), so implementations keep it in an atomic. It answers exactly 1.0 once the request
// has finished, failed, been cancelled or been pre-empted, and never before; workers drop it then.
class QVRequestProtocol {
public:
    virtual ~QVRequestProtocol() = default;
    virtual void executeRequest() = 0;
    virtual void unexecuteRequest() = 0;
    virtual double progressOfTheRequest() = 0;
};
