// The computer kernel: one strict function called at once, so none of its state is reachable from the
// programs it runs. The files of this folder are joined in the order the build lists them.
(function computerKernel() {
"use strict";

// The worker's natives, kept privately and removed from the global object before any program runs.
const sendFrame = globalThis.__computerSend;
const scheduleNativeTimer = globalThis.__computerScheduleTimer;
const cancelNativeTimer = globalThis.__computerCancelTimer;
const clearNativeTimers = globalThis.__computerClearTimers;
delete globalThis.__computerSend;
delete globalThis.__computerScheduleTimer;
delete globalThis.__computerCancelTimer;
delete globalThis.__computerClearTimers;

// Intrinsics as they were before any program could replace them.
const stringify = JSON.stringify;
const parseJSON = JSON.parse;
const freeze = Object.freeze;
const defineProperty = Object.defineProperty;
const hasOwn = (object, name) => Object.prototype.hasOwnProperty.call(object, name);
const isArray = Array.isArray;
const AsyncFunction = (async function () {}).constructor;
const promiseThen = Promise.prototype.then;
const GlobalFunction = Function;
