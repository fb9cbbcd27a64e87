/*
 * Defines the engine interface's virtual destructor out of line.
 */
#include "playback/MovieEngine.h"

MovieEngine::~MovieEngine() = default;
