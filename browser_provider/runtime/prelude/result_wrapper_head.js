
})().then((value) => {
  // Neither global set would leave the worker waiting for the deadline: every way out sets one.
  const notSerializable = "program result is not JSON-serializable";
  try {
    const maximumCharacters = 