/*
 * Replaces the reason for an empty view only by a weightier one, and clears search reasons once
 * results arrive.
 */
#include "mainwindow/QVContentEmptyState.h"

void QVContentEmptyState::searchAnswered()
{
    if (mKind == kSearching || mKind == kNoResults || mKind == kNoSmartFolderResults)
        mKind = kNone;
}

void QVContentEmptyState::report(Kind kind, bool siteSentWebPage)
{
    if (kind > mKind)
        mKind = kind;
    if (kind == kConnectionError && mKind == kConnectionError)
        mSiteSentWebPage = siteSentWebPage;
}
