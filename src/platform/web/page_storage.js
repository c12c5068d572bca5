// The game's files in the browser's storage (IndexedDB): read into the game's folder before it
// starts, and each file the game writes stored by itself, in the background, as it is written.
// A store touches only the file written, so that two tabs of the game never undo each other's
// files, and it never holds up the game: it is handed to the browser and done when the browser
// is. A store that fails is said on the page in one line, and so is the next one that succeeds.
// Stored entries are read with care: one that cannot be a file of the game's is dropped, and
// said to be.
Module.korvanexStorage = (folder, say) => {
  // The database and its layout are those the page has always used, so that what a player
  // stored before is found again: one entry a file, keyed by its path, holding its bytes.
  const databaseName = folder;
  const storeName = 'FILE_DATA';
  const fileMode = 0o100666;
  const directoryMode = 0o040000, typeBits = 0o170000;
  // The most of a file the game ever reads: a speed file counts at most 53,687,091 dashes
  // (input/speed_screen.h), each of which may follow a carriage return that is dropped. Of a
  // longer entry only this much is read, as the game on a disk reads no further.
  const longestRead = 2 * 53687091 + 1;
  // A storage that answers neither way in this long is taken as failing.
  const answerWithin = 8000;

  const storage = {
    stores: 0,           // files stored since the page opened
    // A store (or a deletion of damaged entries) is under way, or waits for one that is; what
    // failed waits for the next write.
    get storing() {
      return inFlight || forgetting > 0 || (waiting.size > 0 && !storage.failing);
    },
    failing: false,      // the last store failed
    dropped: [],         // names of the damaged entries dropped at the start
    say,
  };
  let deleted = false;  // the stored files were deleted: the page starts again
  let database = null;
  let opening = null;               // a promise of the database while it opens
  const waiting = new Map();        // name -> bytes not yet stored
  let inFlight = false;
  let forgetting = 0;               // deletions of damaged entries under way
  // Tabs of the game at this address tell each other what they stored, so that each reads what
  // the others wrote, as games sharing a folder on a disk would.
  const others = typeof BroadcastChannel === 'function' ? new BroadcastChannel(folder) : null;

  const reasonOf = error => {
    const name = error && error.name;
    if (name === 'QuotaExceededError') return 'the browser\'s storage for this site is full';
    if (name === 'InvalidStateError' || name === 'SecurityError')
      return 'this browser keeps no files for this page';
    if (name === 'TimeoutError') return 'the browser\'s storage does not answer';
    return 'the browser\'s storage failed' + (error && error.message ? ` (${error.message})` : '');
  };
  const timeout = () => Object.assign(new Error('no answer'), {name: 'TimeoutError'});

  // Resolves with the database, its store made if it has none; rejects on failure.
  const open = () => {
    if (database) return Promise.resolve(database);
    if (opening) return opening;
    opening = new Promise((resolve, reject) => {
      let settled = false;
      const finish = (error, result) => {
        if (settled) {
          if (result) result.close();
          return;
        }
        settled = true;
        clearTimeout(timer);
        opening = null;
        if (error) {
          reject(error);
          return;
        }
        database = result;
        // Another page that wants to change the database's layout, or to delete it, is let do it:
        // the next store opens it again.
        const forgetIt = () => {
          if (database === result) database = null;
        };
        result.onversionchange = () => {
          result.close();
          forgetIt();
        };
        result.onclose = forgetIt;
        resolve(result);
      };
      const timer = setTimeout(() => finish(timeout()), answerWithin);
      const request = version => {
        let asked;
        try {
          asked = version ? indexedDB.open(databaseName, version) : indexedDB.open(databaseName);
        } catch (error) {
          finish(error);
          return;
        }
        asked.onupgradeneeded = () => {
          const made = asked.result;
          if (!made.objectStoreNames.contains(storeName)) made.createObjectStore(storeName);
        };
        asked.onerror = () => finish(asked.error || new Error('could not open'));
        asked.onblocked = () => {};  // it goes on once the other page lets go, or times out
        asked.onsuccess = () => {
          const result = asked.result;
          if (result.objectStoreNames.contains(storeName)) {
            finish(null, result);
            return;
          }
          // A database of that name without the store: a newer version of it makes one.
          const next = result.version + 1;
          result.close();
          request(next);
        };
      };
      if (typeof indexedDB === 'undefined' || !indexedDB) {
        finish(Object.assign(new Error('no IndexedDB'), {name: 'InvalidStateError'}));
        return;
      }
      request(0);
    });
    return opening;
  };

  // The bytes of a stored entry, or a few words on why it is no file of the game's.
  const fileOf = (key, value) => {
    if (typeof key !== 'string' || !key.startsWith(folder + '/')) return {skip: true};
    const name = key.slice(folder.length + 1);
    if (!name || name === '.' || name === '..' || name.includes('/') || name.length > 255)
      return {name, damage: 'no file name of the game\'s'};
    if (!value || typeof value !== 'object') return {name, damage: 'no file'};
    if (typeof value.mode === 'number' && (value.mode & typeBits) === directoryMode)
      return {name, damage: 'a folder'};
    let contents = value.contents;
    if (contents instanceof ArrayBuffer) contents = new Uint8Array(contents);
    else if (ArrayBuffer.isView(contents))
      contents = new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength);
    else return {name, damage: 'no contents'};
    // The entry's time and mode are not needed: a damaged time does not lose the file.
    return {name, bytes: contents.length > longestRead ? contents.subarray(0, longestRead)
                                                        : contents};
  };

  // Every entry, one at a time (one of them may be large): calls take(key, value); resolves
  // once all are read.
  const readEntries = (db, take) => new Promise((resolve, reject) => {
    const transaction = db.transaction(storeName, 'readonly');
    transaction.onabort = () => reject(transaction.error || new Error('aborted'));
    transaction.oncomplete = () => resolve();
    const cursor = transaction.objectStore(storeName).openCursor();
    cursor.onerror = event => {
      event.preventDefault();
      reject(cursor.error);
    };
    cursor.onsuccess = () => {
      const entry = cursor.result;
      if (!entry) return;
      take(entry.key, entry.value);
      entry.continue();
    };
  });

  const writeFile = (name, bytes) => {
    // Beside the file first, then renamed over it: a file the game has open keeps what it had.
    const path = folder + '/' + name, beside = folder + '/.' + name + '.page';
    FS.writeFile(beside, bytes);
    FS.rename(beside, path);
  };

  // Reads the stored files into the game's folder; resolves, whatever happens, before the game
  // starts, and says on the page what went wrong, if anything did.
  storage.load = () => new Promise(resolve => {
    let done = false;
    const finish = line => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (line) say(line);
      resolve();
    };
    const timer = setTimeout(() => {
      storage.failing = true;
      finish('The stored files could not be read (the browser\'s storage does not answer); ' +
             'the game starts without them.');
    }, answerWithin);
    const damaged = [];
    open()
        .then(db => readEntries(db, (key, value) => {
          if (done) return;
          const file = fileOf(key, value);
          if (file.skip) return;
          if (file.damage) {
            damaged.push({key, name: file.name, damage: file.damage});
            return;
          }
          try {
            writeFile(file.name, file.bytes);
          } catch (error) {
            damaged.push({key, name: file.name, damage: 'could not be read'});
          }
        }))
        .then(() => {
          if (done) return;
          storage.dropped = damaged.map(entry => entry.name);
          if (!damaged.length) {
            finish('');
            return;
          }
          forget(damaged.map(entry => entry.key));
          // A line, however many entries and whatever their names.
          const shown = damaged.slice(0, 3).map(({name}) =>
              !name ? '(no name)' : name.length > 40 ? name.slice(0, 39) + '…' : name);
          if (damaged.length > shown.length) shown.push(`${damaged.length - shown.length} more`);
          const names = shown.join(', ');
          finish(damaged.length === 1
                     ? `A damaged stored file was dropped: ${names}.`
                     : `${damaged.length} damaged stored files were dropped: ${names}.`);
        }, error => {
          storage.failing = true;  // a store that succeeds later says so
          finish(`The stored files could not be read (${reasonOf(error)}); ` +
                 'the game starts without them.');
        });
  });

  // Damaged entries leave the storage, so that they are said only once.
  const forget = keys => {
    if (!database) return;
    try {
      const transaction = database.transaction(storeName, 'readwrite');
      const store = transaction.objectStore(storeName);
      for (const key of keys) store.delete(key);
      ++forgetting;
      transaction.oncomplete = transaction.onabort = () => --forgetting;
    } catch (ignored) {}
  };

  const stored = names => {
    storage.stores += names.length;
    if (storage.failing) {
      storage.failing = false;
      say('The game\'s files are stored again.');
    }
  };
  const failed = (names, error) => {
    storage.failing = true;
    say(`Could not store ${names.join(', ')}: ${reasonOf(error)}. The game plays on, and ` +
        'tries again at its next save.');
  };

  // Stores what waits, in one transaction; once done, what came meanwhile.
  const storeWaiting = () => {
    if (inFlight || !waiting.size) return;
    inFlight = true;
    const files = new Map(waiting);
    waiting.clear();
    const names = [...files.keys()];
    let settled = false;
    const end = error => {
      if (settled) return;
      settled = true;
      inFlight = false;
      if (error) {
        // What failed is tried again with the next store, unless written again since.
        files.forEach((bytes, name) => {
          if (!waiting.has(name)) waiting.set(name, bytes);
        });
        failed(names, error);
        // The next store opens the database afresh, should this one have gone bad.
        if (database) database.close();
        database = null;
        return;
      }
      stored(names);
      if (others) {
        try {
          others.postMessage({files: [...files]});
        } catch (ignored) {}
      }
      storeWaiting();
    };
    // No time limit: a store that waits (behind another tab's, say) ends once the browser lets
    // it, and the game does not wait for it meanwhile.
    open().then(db => {
      const transaction = db.transaction(storeName, 'readwrite');
      transaction.oncomplete = () => end(null);
      transaction.onabort = () => end(transaction.error || new Error('aborted'));
      const store = transaction.objectStore(storeName);
      files.forEach((bytes, name) => {
        store.put({timestamp: new Date(), mode: fileMode, contents: bytes}, folder + '/' + name);
      });
    }).catch(end);
  };

  // The game wrote the file `name` with these bytes (a copy of its own).
  storage.store = (name, bytes) => {
    if (deleted) return;
    waiting.set(name, bytes);
    storeWaiting();
  };

  // What another tab stored reaches this tab's folder too.
  if (others) {
    others.onmessage = ({data}) => {
      if (data && data.deleted) {
        for (const name of FS.readdir(folder)) {
          if (name === '.' || name === '..' || waiting.has(name)) continue;
          try {
            FS.unlink(folder + '/' + name);
          } catch (ignored) {}
        }
        return;
      }
      if (!data || !Array.isArray(data.files)) return;
      for (const sent of data.files) {
        const [name, bytes] = sent;
        const file = fileOf(folder + '/' + name, {contents: bytes});
        if (file.bytes && !waiting.has(name)) {
          try {
            writeFile(file.name, file.bytes);
          } catch (ignored) {}
        }
      }
    };
  }

  // Deletes every stored file; resolves once done, rejects with a line to say.
  storage.reset = () => {
    deleted = true;
    waiting.clear();
    return open().then(db => new Promise((resolve, reject) => {
      const transaction = db.transaction(storeName, 'readwrite');
      transaction.oncomplete = () => {
        if (others) others.postMessage({deleted: true});
        resolve();
      };
      transaction.onabort = () => reject(transaction.error || new Error('aborted'));
      transaction.objectStore(storeName).clear();
    })).catch(error => {
      deleted = false;
      throw new Error(`The stored files could not be deleted: ${reasonOf(error)}.`);
    });
  };

  return storage;
};
